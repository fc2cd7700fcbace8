#include "render/render_snow.h"

#include "params/slider_table.h"
#include "raster/pixel.h"
#include "render/raster_choice.h"
#include "render/render_driver.h"

namespace brivane {

int32_t RenderSnow16(const RenderJob& job) { return RenderSnowAtDepth<Pixel16>(job, ChooseRasterPath()); }

int32_t RenderSnow8(const RenderJob& job) { return RenderSnowAtDepth<Pixel8>(job, ChooseRasterPath()); }

namespace {

// A host that leaves out a record of the render call (the layer or any
// slider of the table) gets an error code rather than a read through a null
// address.
bool HasEveryRecord(const RenderJob& job) {
  if (job.hostInput == nullptr || job.hostOutput == nullptr || job.params == nullptr ||
      job.outputWorld == nullptr || job.hostInput->utils == nullptr) {
    return false;
  }
  for (int32_t index = 0; index < kParamCount; ++index) {
    if (job.params[index] == nullptr) return false;
  }
  return true;
}

}  // namespace

int32_t RenderSnow(const RenderJob& job) {
  if (!HasEveryRecord(job)) return kHostCodeInternal;
  if (IsDeep(*job.outputWorld)) return RenderSnow16(job);
  return RenderSnow8(job);
}

}  // namespace brivane
