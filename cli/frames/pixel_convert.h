// The pixel conversions between image files and the host's pixel buffers.
//
// In: straight alpha; grey gives R = G = B; no alpha gives full-scale alpha.
// 8-bit samples at depth 8 are taken as they are; the other pairings rescale
// with integer rounding:
//   16-bit in, depth 16: h = (v * 32768 + 32767) / 65535
//   8-bit in,  depth 16: h = (v * 32768 + 127) / 255
//   16-bit in, depth 8:  h = (v * 255 + 32767) / 65535
//   float in:            h = trunc(clamp(v, 0, 1) * full scale + 0.5), in double; NaN gives 0
// A downsampled layer takes pixel (x, y) from input pixel (x * NX, y * NY).
//
// Out: images keep the render's depth; a 16-bit file stores
// v = (h * 65535 + 16384) / 32768. A format without alpha gets the frame
// composited over black.
#pragma once

#include <cstdint>
#include <vector>

#include "abi/host_abi.h"
#include "images/image.h"
#include "values/value_parsing.h"

namespace brivane_cli {

// ceil(size / factor), the side of a layer downsampled by `factor`.
int32_t DownsampledSide(int32_t size, int32_t factor);

// Fills `layer` (already sized DownsampledSide of the source's sides, either
// depth) from `source`.
void FillLayer(const Image& source, DownsampleFactors factors, PixelWorld& layer);

// The rendered frame as image samples at the frame's own depth: RGBA, or RGB
// over black when `keepAlpha` is false.
Image ImageFromWorld(const PixelWorld& world, bool keepAlpha);
// The same into `image`, keeping its sample buffer from one frame to the next.
void ImageFromWorld(const PixelWorld& world, bool keepAlpha, Image& image);

// The rendered frame as 8-bit RGBA, or RGB over black when `keepAlpha` is
// false, rows top to bottom: what a video encoder is fed.
void VideoFrameFromWorld(const PixelWorld& world, bool keepAlpha, std::vector<uint8_t>& bytes);

// The rendered frame as --checksum hashes it: rows top to bottom, pixels
// left to right, A, R, G, B; 16-bit channels little-endian, two bytes each.
// `bytes` keeps its buffer from one frame to the next.
void CanonicalFrameBytes(const PixelWorld& world, std::vector<uint8_t>& bytes);

}  // namespace brivane_cli
