// The plug-in library behind the filter and what it declares, loaded once per
// process: the filter's parameter list comes from it before any instance
// exists (hosts ask for it first), and every instance drives the same
// library.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "abi/host_abi.h"
#include "filter_params.h"
#include "brivane_host/plugin_library.h"

namespace brivane_frei0r {

struct PluginCatalog {
  std::string libraryPath;
  std::unique_ptr<brivane_host::PluginLibrary> library;  // null when it could not be used
  std::string failure;                                   // why not, in one line
  std::vector<FilterParam> params;                       // the sliders and the host values, loaded or not

  bool loaded() const { return library != nullptr; }
};

// Loads the library at `path` and checks, through a host of our own (global
// setup, parameter setup), that it declares the slider table's sliders. Never
// throws for a missing, failing or different library: `failure` says what
// went wrong, and the parameters are the same either way.
std::unique_ptr<PluginCatalog> LoadCatalog(const std::string& path);

// <the folder of the file this code is in>/brivane/libbrivane.so: a folder
// below the frei0r folder, which hosts do not scan for filters.
std::string LibraryBesideFilter();

// The catalog of the library beside the filter, loaded at the first call
// (which says on stderr, once, when the library cannot be used) and kept
// while the filter stays loaded; instances share it, so one that outlives the
// filter's own teardown (a host closing its filters at exit) still has it.
std::shared_ptr<const PluginCatalog> FilterCatalog();

}  // namespace brivane_frei0r
