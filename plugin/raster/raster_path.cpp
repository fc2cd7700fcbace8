#include "raster/raster_path.h"

namespace brivane {

namespace {

bool HasAvx2() {
  // The compiler's run-time check; it also asks whether the operating system
  // saves the wide registers. The init call is needed where no constructor of
  // the runtime has run it yet (a statically linked Windows DLL).
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}

}  // namespace

RasterPath FastestRasterPath() { return HasAvx2() ? RasterPath::kAvx2 : RasterPath::kSse2; }

bool ProcessorRuns(RasterPath path) {
  switch (path) {
    case RasterPath::kReference:
    case RasterPath::kSse2:
      return true;
    case RasterPath::kAvx2:
      return HasAvx2();
  }
  return false;
}

}  // namespace brivane
