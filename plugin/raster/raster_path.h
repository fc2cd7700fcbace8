// Which form of the rasteriser draws a flake: the literal pixel-by-pixel
// reference, or the vector form at one instruction-set level. All of them give
// the same bytes; they differ only in speed.
#pragma once

#include <cstdint>

namespace brivane {

enum class RasterPath : uint8_t {
  kReference,  // the literal form of raster/splat_flake.h
  kSse2,       // the vector form on SSE2, which every x86-64 processor has
  kAvx2,       // the vector form on AVX2; only where the processor has it
};

// The fastest path this processor runs, asked of the processor on every call:
// the plug-in keeps nothing between calls.
RasterPath FastestRasterPath();

// True when this processor can run `path`.
bool ProcessorRuns(RasterPath path);

}  // namespace brivane
