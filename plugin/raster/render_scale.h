// The factors between scene units and output pixels for one render call.
//
// A scene point (X, Y) lies at output pixel (X * scaleX, Y * scaleY). One scene
// unit is one full-resolution pixel down, and the same displayed length across,
// so scaleX is the horizontal downsample factor over the pixel aspect ratio and
// scaleY the vertical downsample factor.
#pragma once

#include "abi/host_abi.h"

namespace brivane {

struct RenderScale {
  double invScaleX, invScaleY;  // scene units per output pixel
  float scaleXF, scaleYF;       // output pixels per scene unit, single precision
  float invScaleXF, invScaleYF;
};

// Reads downsampleX, downsampleY and pixelAspect. Tests nothing: the host gives
// non-zero rationals (a zero yields infinities, which the rasteriser ignores).
RenderScale MakeRenderScale(const HostInput& input);

}  // namespace brivane
