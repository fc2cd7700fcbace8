#include "plugin_catalog.h"

#include <dlfcn.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "brivane_host/host.h"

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

}  // namespace

std::unique_ptr<PluginCatalog> LoadCatalog(const std::string& path) {
  auto catalog = std::make_unique<PluginCatalog>();
  catalog->libraryPath = path;
  std::vector<ParamRecord> sliders;
  try {
    auto library = std::make_unique<brivane_host::PluginLibrary>(path);
    brivane_host::Host probe(*library);
    if (const int32_t code = probe.GlobalSetup(); code != 0) {
      catalog->failure = SetupFailure(path, "global setup", code, probe.output());
    } else if (const int32_t code = probe.ParamSetup(); code != 0) {
      catalog->failure = SetupFailure(path, "parameter setup", code, probe.output());
    } else {
      sliders = probe.declaredParams();
      catalog->library = std::move(library);
    }
  } catch (const std::exception& error) {
    catalog->failure = error.what();
  }
  if (!catalog->loaded()) sliders.clear();
  catalog->params = BuildFilterParams(sliders);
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
