// The plug-in library behind the MLT filter and what it declares, loaded once
// per process at the first filter: every filter and instance drives the same
// library, and the properties come from its sliders.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "brivane_host/plugin_library.h"
#include "snow_params.h"

namespace brivane_mlt {

struct SnowCatalog {
  std::string libraryPath;
  std::unique_ptr<brivane_host::PluginLibrary> library;  // null when it could not be used
  std::string failure;                                   // why not, in one line
  std::vector<ParamRecord> sliders;                      // as declared
  std::vector<SnowParam> params;                         // the sliders, then shutter and quality

  bool loaded() const { return library != nullptr; }
};

// Loads the library at `path` and reads its sliders through a host of our
// own (global setup, parameter setup). Never throws for a missing or failing
// library: `failure` says what went wrong.
std::unique_ptr<SnowCatalog> LoadSnowCatalog(const std::string& path);

// <the module's folder>/brivane/libbrivane.so: a folder MLT does not load modules
// from, so the plug-in is not taken for one.
std::string LibraryBesideModule();

// The catalog of the library beside the module, loaded at the first call and
// kept while the module is loaded.
std::shared_ptr<const SnowCatalog> ModuleCatalog();

}  // namespace brivane_mlt
