// For test builds of the plug-in only: every render takes the rasteriser form
// named when this file is compiled, in place of the processor's fastest.
#include "render/raster_choice.h"

namespace brivane {

RasterPath ChooseRasterPath() { return RasterPath::BRIVANE_FORCED_RASTER_PATH; }

}  // namespace brivane
