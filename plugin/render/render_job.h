// The records of one render call, bundled by the entry point for the driver.
// The job owns nothing: every record is the host's and outlives it.
#pragma once

#include "abi/host_abi.h"

namespace brivane {

struct RenderJob {
  HostInput* hostInput;
  HostOutput* hostOutput;
  ParamRecord** params;
  PixelWorld* outputWorld;
  bool highQuality;  // quality == 1
};

}  // namespace brivane
