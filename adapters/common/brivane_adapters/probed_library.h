// The plug-in library an adapter drives, loaded and asked what it declares
// before any instance exists: hosts want an effect's parameters first.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "abi/host_abi.h"
#include "brivane_host/host.h"
#include "brivane_host/plugin_library.h"

namespace brivane_adapters {

struct ProbedLibrary {
  std::unique_ptr<brivane_host::PluginLibrary> library;  // null when it could not be used
  std::vector<ParamRecord> declared;                     // its parameters, when it could
  std::string failure;                                   // why not, in one line
};

// Loads the library at `path` and runs global and parameter setup on a host
// of our own. Never throws for a missing or failing library: `failure` says
// what went wrong.
ProbedLibrary ProbeLibrary(const std::string& path);

// Global, parameter and sequence setup on `host`, as a host readies an
// instance, stopping at the first the plug-in refuses: empty when all three
// went through, otherwise the refusal in one line ("the plug-in failed ...").
std::string SetUpInstance(brivane_host::Host& host);

// Empty when `declared` is the slider table's sliders, field for field;
// otherwise "declares ..." what differs, against what `builtFor` ("this
// filter") was built for. An adapter whose parameters come from the table
// would take each value for another slider in a library that declares
// others.
std::string SliderTableMismatch(const std::vector<ParamRecord>& declared, const std::string& builtFor);

}  // namespace brivane_adapters
