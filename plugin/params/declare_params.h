// Parameter setup: declares the sliders of the slider table through the host.
#pragma once

#include <cstdint>

#include "abi/host_abi.h"

namespace brivane {

// Appends the sliders with AddParam, in index order from 1, and then sets
// paramCount to kParamCount. A refused AddParam ends it at once with that code.
int32_t DeclareParams(HostInput& input, HostOutput& output);

}  // namespace brivane
