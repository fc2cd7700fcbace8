// The scale context of a render at the given downsample factors and pixel
// aspect ratio, built as the render driver builds it.
#pragma once

#include "abi/host_abi.h"
#include "raster/render_scale.h"

namespace brivane {

inline RenderScale ScaleOf(HostRational across, HostRational down, HostRational aspect) {
  HostInput input{};
  input.downsampleX = across;
  input.downsampleY = down;
  input.pixelAspect = aspect;
  return MakeRenderScale(input);
}

}  // namespace brivane
