// `brivane info`: what the plug-in tells a host about itself: the about
// text, the version word and capability flags of global setup, the sliders
// of parameter setup, and the registration facts from both the registration
// export and the property list in the library file.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "brivane_host/host.h"
#include "effect/effect_setup.h"

namespace brivane_cli {

// The host has had global and parameter setup.
int RunInfoCommand(brivane_host::Host& host, const GlobalSetupAnswer& setup, std::ostream& out);

}  // namespace brivane_cli
