// The rasteriser's fast form for the inlined operators: the same pixels as
// SplatFlake (raster/splat_flake.h), byte for byte, drawn with vector
// instructions at the level `path` names. The caller picks a level the
// processor runs (raster/raster_path.h); RasterPath::kReference draws with
// the literal form.
#pragma once

#include "abi/host_abi.h"
#include "raster/blend.h"
#include "raster/pixel.h"
#include "raster/raster_path.h"
#include "raster/render_scale.h"

namespace brivane {

// Op is one of BlendOver16Op, BlendBehind16Op (with Pixel16) or BlendOver8Op,
// BlendBehind8Op (with Pixel8).
template <class Pixel, class Op>
void SplatFlakeFast(const RenderScale& scale, float radius, float centreX, float centreY, Pixel flakePixel,
                    const PixelWorld& world, Op op, RasterPath path);

}  // namespace brivane
