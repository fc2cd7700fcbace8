// `brivane info`: what the plug-in tells a host about itself: the about
// text, the version word and capability flags of global setup, the sliders
// of parameter setup, and the registration facts from both the registration
// export and the property list in the library file.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "hostsim/host.h"

namespace brivane_cli {

// What global setup answered (the host clears outFlags for every command,
// so it is kept from that call).
struct GlobalSetupAnswer {
  uint32_t version = 0;
  int32_t outFlags = 0;
};

// The host has had global and parameter setup.
int RunInfoCommand(hostsim::Host& host, const GlobalSetupAnswer& setup, std::ostream& out);

}  // namespace brivane_cli
