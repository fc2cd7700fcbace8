// The rasteriser form a render uses. It lives in an object of its own, so that
// test builds of the plug-in can link one that forces a form for whole frames.
#pragma once

#include "raster/raster_path.h"

namespace brivane {

// The shipped plug-in asks the processor, once per render.
RasterPath ChooseRasterPath();

}  // namespace brivane
