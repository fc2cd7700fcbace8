/*
 * Probes the plug-in library at a path, keeps it with its failure text and sliders in one catalog,
 * and shares that catalog across the process.
 */
#include "snow_catalog.h"

#include <mutex>

#include "brivane_adapters/module_folder.h"
#include "brivane_adapters/probed_library.h"

namespace brivane_mlt {

std::unique_ptr<SnowCatalog> LoadSnowCatalog(const std::string& path) {
  auto catalog = std::make_unique<SnowCatalog>();
  catalog->libraryPath = path;
  brivane_adapters::ProbedLibrary probed = brivane_adapters::ProbeLibrary(path);
  catalog->library = std::move(probed.library);
  catalog->failure = std::move(probed.failure);
  catalog->sliders = std::move(probed.declared);
  catalog->params = BuildSnowParams(catalog->sliders);
  return catalog;
}

std::string LibraryBesideModule() {
  return brivane_adapters::LoadedModuleFolder().value_or(".") + "/brivane/libbrivane.so";
}

std::shared_ptr<const SnowCatalog> ModuleCatalog() {
  static std::shared_ptr<const SnowCatalog> catalog;
  static std::once_flag once;
  // Threads that arrive together wait for one load; a catalog without a library is kept as well,
  // so its failure is what later callers see.
  std::call_once(once, [] { catalog = LoadSnowCatalog(LibraryBesideModule()); });
  return catalog;
}

}  // namespace brivane_mlt
