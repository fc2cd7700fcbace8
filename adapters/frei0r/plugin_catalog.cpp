#include "plugin_catalog.h"

#include <cstdio>
#include <mutex>
#include <optional>

#include "brivane_adapters/module_folder.h"
#include "brivane_adapters/probed_library.h"

namespace brivane_frei0r {

std::unique_ptr<PluginCatalog> LoadCatalog(const std::string& path) {
  auto catalog = std::make_unique<PluginCatalog>();
  catalog->libraryPath = path;
  catalog->params = BuildFilterParams();
  brivane_adapters::ProbedLibrary probed = brivane_adapters::ProbeLibrary(path);
  if (!probed.library) {
    catalog->failure = std::move(probed.failure);
  } else if (std::string mismatch = brivane_adapters::SliderTableMismatch(probed.declared, "this filter");
             !mismatch.empty()) {
    catalog->failure = "plug-in '" + path + "' " + mismatch;
  } else {
    catalog->library = std::move(probed.library);
  }
  return catalog;
}

std::string LibraryBesideFilter() {
  const std::optional<std::string> folder = brivane_adapters::LoadedModuleFolder();
  return folder ? *folder + "/brivane/libbrivane.so" : "brivane/libbrivane.so";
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
