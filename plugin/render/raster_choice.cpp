#include "render/raster_choice.h"

RasterPath ChooseRasterPath() { return FastestRasterPath(); }
