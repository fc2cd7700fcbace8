// What a slider's number means and how it acts over time, for the page and
// the command lines: read from the plug-in's table of sliders by the name
// the plug-in declared.
#pragma once

#include <string>

#include "abi/host_abi.h"

namespace brivane_cli {

// The unit text the record declares, when it declares one; else the phrase
// of the slider of that name in the plug-in's table; empty for a slider the
// table does not know.
std::string SliderUnit(const ParamRecord& record);

// Whether the slider of that name is summed over every earlier frame (the
// fall and the sway), so that a host which knows only the current frame's
// value cannot honour its keyframes out of order.
bool SliderIsIntegrated(const std::string& name);

}  // namespace brivane_cli
