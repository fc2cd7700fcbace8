#include "snow_catalog.h"

#include <dlfcn.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "brivane_host/host.h"

namespace brivane_mlt {

namespace {

std::string SetupFailure(const std::string& path, const char* what, int32_t code, const HostOutput& output) {
  std::string text = "plug-in '" + path + "' failed " + what + " with code " + std::to_string(code);
  if ((output.outFlags & kOutFlagShowMessage) != 0) {
    text += ": " + std::string(output.message, strnlen(output.message, sizeof output.message));
  }
  return text;
}

}  // namespace

std::unique_ptr<SnowCatalog> LoadSnowCatalog(const std::string& path) {
  auto catalog = std::make_unique<SnowCatalog>();
  catalog->libraryPath = path;
  try {
    auto library = std::make_unique<brivane_host::PluginLibrary>(path);
    brivane_host::Host probe(*library);
    if (const int32_t code = probe.GlobalSetup(); code != 0) {
      catalog->failure = SetupFailure(path, "global setup", code, probe.output());
    } else if (const int32_t code = probe.ParamSetup(); code != 0) {
      catalog->failure = SetupFailure(path, "parameter setup", code, probe.output());
    } else {
      catalog->sliders = probe.declaredParams();
      catalog->library = std::move(library);
    }
  } catch (const std::exception& error) {
    catalog->failure = error.what();
  }
  if (!catalog->loaded()) catalog->sliders.clear();
  catalog->params = BuildSnowParams(catalog->sliders);
  return catalog;
}

std::string ModuleFolder() {
  Dl_info info{};
  static const int kAnchor = 0;  // an address inside this file's library
  if (dladdr(&kAnchor, &info) == 0 || info.dli_fname == nullptr) return ".";
  std::string self = info.dli_fname;
  char resolved[PATH_MAX];
  if (realpath(self.c_str(), resolved) != nullptr) self = resolved;
  const size_t slash = self.rfind('/');
  return slash == std::string::npos ? "." : self.substr(0, slash);
}

std::string LibraryBesideModule() { return ModuleFolder() + "/brivane/libbrivane.so"; }

std::shared_ptr<const SnowCatalog> ModuleCatalog() {
  static std::shared_ptr<const SnowCatalog> catalog;
  static std::once_flag once;
  std::call_once(once, [] { catalog = LoadSnowCatalog(LibraryBesideModule()); });
  return catalog;
}

}  // namespace brivane_mlt
