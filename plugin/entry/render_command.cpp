#include "entry/render_command.h"

#include "render/render_snow.h"

namespace brivane {

RenderJob MakeRenderJob(HostInput& input, HostOutput* output, ParamRecord** params,
                        PixelWorld* outputWorld) {
  return RenderJob{&input, output, params, outputWorld, input.quality == 1};
}

int32_t RunRenderCommand(HostInput& input, HostOutput* output, ParamRecord** params,
                         PixelWorld* outputWorld) {
  // Returned directly rather than thrown: the code is the guard's for any
  // other failure, and throwing would take the exception from the heap.
  if (input.serviceBroker == nullptr) return kHostCodeInternal;
  const RenderJob job = MakeRenderJob(input, output, params, outputWorld);
  return RenderSnow(job);
}

}  // namespace brivane
