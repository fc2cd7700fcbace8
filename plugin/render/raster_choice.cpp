#include "render/raster_choice.h"

namespace brivane {

RasterPath ChooseRasterPath() { return FastestRasterPath(); }

}  // namespace brivane
