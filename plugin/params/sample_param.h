// Reads the value a slider had at another time, through the host's checkout.
#pragma once

#include <cstdint>

#include "abi/host_abi.h"

namespace brivane {

// Checks the record out at `time`, reads its value and always checks it back
// in. A refused checkout reads as 0.0: the record starts zeroed.
double SampleParam(const HostInput& input, int32_t index, int32_t time, int32_t timeStep,
                   uint32_t timeScale);

}  // namespace brivane
