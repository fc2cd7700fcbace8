// The render command's own part: the check of the host's service broker and
// the bundling of the call's records for the render driver.
#pragma once

#include <cstdint>

#include "abi/host_abi.h"
#include "render/render_job.h"

namespace brivane {

// The job for one render call; highQuality is true exactly when quality is 1.
RenderJob MakeRenderJob(HostInput& input, HostOutput* output, ParamRecord** params,
                        PixelWorld* outputWorld);

// Ends with 516, touching nothing, when the host gave no service broker;
// otherwise runs the render driver and returns its code unchanged.
int32_t RunRenderCommand(HostInput& input, HostOutput* output, ParamRecord** params,
                         PixelWorld* outputWorld);

}  // namespace brivane
