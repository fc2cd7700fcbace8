#include "plugin_catalog.h"

#include <dlfcn.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "brivane_host/host.h"
#include "params/slider_record.h"
#include "params/slider_table.h"

namespace brivane_frei0r {

namespace {

std::string PluginMessage(const HostOutput& output) {
  if ((output.outFlags & kOutFlagShowMessage) == 0) return {};
  std::string message(output.message, strnlen(output.message, sizeof output.message));
  return message.empty() ? message : ": " + message;
}

std::string SetupFailure(const std::string& path, const char* what, int32_t code, const HostOutput& output) {
  return "plug-in '" + path + "' failed " + what + " with code " + std::to_string(code) + PluginMessage(output);
}

bool SameDeclaration(const ParamRecord& declared, const ParamRecord& expected) {
  const ParamSlider& a = declared.u.slider;
  const ParamSlider& b = expected.u.slider;
  return declared.paramId == expected.paramId && declared.paramType == expected.paramType &&
         strncmp(declared.paramName, expected.paramName, sizeof declared.paramName) == 0 &&
         a.validMin == b.validMin && a.validMax == b.validMax && a.sliderMin == b.sliderMin &&
         a.sliderMax == b.sliderMax && a.defaultValue == b.defaultValue && a.precision == b.precision &&
         a.displayFlags == b.displayFlags;
}

// Empty when the library declared exactly the slider table's sliders, which
// the filter's parameters were made from; otherwise what differs, in one line.
std::string DeclarationMismatch(const std::string& path, const brivane_host::Host& probe) {
  const std::vector<ParamRecord>& declared = probe.declaredParams();
  if (declared.size() != static_cast<size_t>(brivane::kSliderCount)) {
    return "plug-in '" + path + "' declares " + std::to_string(declared.size()) + " sliders, not the " +
           std::to_string(brivane::kSliderCount) + " this filter was built for";
  }
  for (const brivane::SliderRow& row : brivane::kSliders) {
    ParamRecord expected;
    brivane::FillSliderRecord(row, expected);
    if (!SameDeclaration(declared[static_cast<size_t>(row.index - 1)], expected)) {
      return "plug-in '" + path + "' declares slider " + std::to_string(row.index) +
             " otherwise than this filter was built for ('" + row.name + "')";
    }
  }
  return {};
}

}  // namespace

std::unique_ptr<PluginCatalog> LoadCatalog(const std::string& path) {
  auto catalog = std::make_unique<PluginCatalog>();
  catalog->libraryPath = path;
  catalog->params = BuildFilterParams();
  try {
    auto library = std::make_unique<brivane_host::PluginLibrary>(path);
    brivane_host::Host probe(*library);
    if (const int32_t code = probe.GlobalSetup(); code != 0) {
      catalog->failure = SetupFailure(path, "global setup", code, probe.output());
    } else if (const int32_t code = probe.ParamSetup(); code != 0) {
      catalog->failure = SetupFailure(path, "parameter setup", code, probe.output());
    } else if (std::string mismatch = DeclarationMismatch(path, probe); !mismatch.empty()) {
      catalog->failure = std::move(mismatch);
    } else {
      catalog->library = std::move(library);
    }
  } catch (const std::exception& error) {
    catalog->failure = error.what();
  }
  return catalog;
}

std::string LibraryBesideFilter() {
  Dl_info info{};
  static const int kAnchor = 0;  // an address inside this file's library
  if (dladdr(&kAnchor, &info) == 0 || info.dli_fname == nullptr) return "brivane/libbrivane.so";
  std::string self = info.dli_fname;
  char resolved[PATH_MAX];
  if (realpath(self.c_str(), resolved) != nullptr) self = resolved;
  const size_t slash = self.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : self.substr(0, slash);
  return folder + "/brivane/libbrivane.so";
}

std::shared_ptr<const PluginCatalog> FilterCatalog() {
  // Hosts keep the parameter names' addresses: the catalog is loaded once
  // and stays until the filter is unloaded.
  static std::shared_ptr<const PluginCatalog> catalog;
  static std::once_flag once;
  std::call_once(once, [] {
    catalog = LoadCatalog(LibraryBesideFilter());
    if (!catalog->loaded()) {
      std::fprintf(stderr, "brivane frei0r filter: %s; frames pass through unchanged\n",
                   catalog->failure.c_str());
    }
  });
  return catalog;
}

}  // namespace brivane_frei0r
