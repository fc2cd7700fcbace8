// What differs between the two pixel depths, gathered in one place so that
// every per-pixel algorithm is written once as a template over the pixel type.
#pragma once

#include <cstdint>

#include "abi/pixel_depth.h"
#include "raster/blend.h"
#include "raster/pixel.h"

namespace brivane {

template <class Pixel>
struct PixelTraits;

template <>
struct PixelTraits<Pixel8> {
  using Channel = uint8_t;
  static constexpr PixelDepthFacts kDepth = kDepth8;
  static constexpr int32_t kFullScale = kDepth.fullScale;
  using BlendFn = BlendFn8;
  using Over = BlendOver8Op;
  using Behind = BlendBehind8Op;
  static constexpr BlendFn kOver = &BlendOver8;
  static constexpr BlendFn kBehind = &BlendBehind8;
  // The bits of a rasteriser weight that become the alpha channel.
  static constexpr uint32_t kWeightMask = 0xFFu;
};

template <>
struct PixelTraits<Pixel16> {
  using Channel = uint16_t;
  static constexpr PixelDepthFacts kDepth = kDepth16;
  static constexpr int32_t kFullScale = kDepth.fullScale;
  using BlendFn = BlendFn16;
  using Over = BlendOver16Op;
  using Behind = BlendBehind16Op;
  static constexpr BlendFn kOver = &BlendOver16;
  static constexpr BlendFn kBehind = &BlendBehind16;
  static constexpr uint32_t kWeightMask = 0xFFFFu;
};

}  // namespace brivane
