#include "pixel_convert.h"

#include <algorithm>

#include "cli_error.h"

namespace brivane_cli {
namespace {

// What differs between the host's two pixel depths.
template <class WordT, uint32_t kFullScale>
struct HostDepth {
  using Word = WordT;
  static constexpr uint32_t kFull = kFullScale;
};
using HostDepth8 = HostDepth<uint8_t, 255>;
using HostDepth16 = HostDepth<uint16_t, 32768>;

bool IsDeep(const PixelWorld& world) { return (world.worldFlags & kWorldFlagDeep) != 0; }

template <class D>
typename D::Word* Row(PixelWorld& world, int32_t y) {
  return reinterpret_cast<typename D::Word*>(static_cast<uint8_t*>(world.data) + y * world.rowBytes);
}
template <class D>
const typename D::Word* Row(const PixelWorld& world, int32_t y) {
  return reinterpret_cast<const typename D::Word*>(static_cast<const uint8_t*>(world.data) +
                                                   y * world.rowBytes);
}

// One source sample at host full scale.
template <class D>
uint32_t FromUInt8(uint32_t v) {
  if constexpr (D::kFull == 255) return v;
  else return (v * 32768u + 127u) / 255u;
}
template <class D>
uint32_t FromUInt16(uint32_t v) {
  if constexpr (D::kFull == 255) return (v * 255u + 32767u) / 65535u;
  else return (v * 32768u + 32767u) / 65535u;
}
template <class D>
uint32_t FromFloat(float sample) {
  const double v = sample;
  if (!(v > 0.0)) return 0;  // negatives, zero and NaN
  if (v >= 1.0) return D::kFull;
  return static_cast<uint32_t>(v * D::kFull + 0.5);  // in [0.5, full + 0.5): the cast truncates
}

template <class D, class Sample>
void FillLayerFrom(const Image& source, DownsampleFactors factors, PixelWorld& layer, Sample sample) {
  const size_t channels = static_cast<size_t>(source.channels);
  for (int32_t y = 0; y < layer.height; ++y) {
    typename D::Word* out = Row<D>(layer, y);
    const size_t sourceRow = static_cast<size_t>(y) * static_cast<size_t>(factors.y);
    for (int32_t x = 0; x < layer.width; ++x) {
      const size_t sourceColumn = static_cast<size_t>(x) * static_cast<size_t>(factors.x);
      const size_t at = (sourceRow * static_cast<size_t>(source.width) + sourceColumn) * channels;
      uint32_t a = D::kFull, r, g, b;
      if (channels <= 2) {
        r = g = b = sample(at);
        if (channels == 2) a = sample(at + 1);
      } else {
        r = sample(at);
        g = sample(at + 1);
        b = sample(at + 2);
        if (channels == 4) a = sample(at + 3);
      }
      out[4 * x + 0] = static_cast<typename D::Word>(a);
      out[4 * x + 1] = static_cast<typename D::Word>(r);
      out[4 * x + 2] = static_cast<typename D::Word>(g);
      out[4 * x + 3] = static_cast<typename D::Word>(b);
    }
  }
}

template <class D>
void FillLayerAtDepth(const Image& source, DownsampleFactors factors, PixelWorld& layer) {
  switch (source.type) {
    case SampleType::kUInt8:
      FillLayerFrom<D>(source, factors, layer, [&](size_t i) { return FromUInt8<D>(source.u8[i]); });
      break;
    case SampleType::kUInt16:
      FillLayerFrom<D>(source, factors, layer, [&](size_t i) { return FromUInt16<D>(source.u16[i]); });
      break;
    case SampleType::kFloat:
      FillLayerFrom<D>(source, factors, layer, [&](size_t i) { return FromFloat<D>(source.f32[i]); });
      break;
  }
}

// Straight colour over black: the colour scaled by its alpha, rounded.
template <class D>
uint32_t OverBlack(uint32_t colour, uint32_t alpha) {
  alpha = std::min(alpha, D::kFull);
  return (colour * alpha + D::kFull / 2) / D::kFull;
}

// Calls emit(r, g, b, a) for every pixel, rows top to bottom, at host scale;
// without alpha the colour is already over black and a is full scale.
template <class D, class Emit>
void ForEachOutputPixel(const PixelWorld& world, bool keepAlpha, Emit emit) {
  for (int32_t y = 0; y < world.height; ++y) {
    const typename D::Word* in = Row<D>(world, y);
    for (int32_t x = 0; x < world.width; ++x) {
      const uint32_t a = in[4 * x], r = in[4 * x + 1], g = in[4 * x + 2], b = in[4 * x + 3];
      if (keepAlpha) emit(r, g, b, a);
      else emit(OverBlack<D>(r, a), OverBlack<D>(g, a), OverBlack<D>(b, a), D::kFull);
    }
  }
}

// A host 16-bit word as a 16-bit file sample; words above full scale saturate.
uint16_t FileSample16(uint32_t h) {
  const uint64_t v = (uint64_t{h} * 65535u + 16384u) / 32768u;
  return static_cast<uint16_t>(std::min<uint64_t>(v, 65535u));
}

template <class D>
uint8_t VideoSample(uint32_t h) {
  if constexpr (D::kFull == 255) return static_cast<uint8_t>(h);
  else return static_cast<uint8_t>(std::min<uint32_t>((h * 255u + 16384u) / 32768u, 255u));
}

template <class D>
void VideoFrameAtDepth(const PixelWorld& world, bool keepAlpha, std::vector<uint8_t>& bytes) {
  const size_t channels = keepAlpha ? 4 : 3;
  bytes.resize(static_cast<size_t>(world.width) * static_cast<size_t>(world.height) * channels);
  uint8_t* out = bytes.data();
  ForEachOutputPixel<D>(world, keepAlpha, [&](uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    *out++ = VideoSample<D>(r);
    *out++ = VideoSample<D>(g);
    *out++ = VideoSample<D>(b);
    if (keepAlpha) *out++ = VideoSample<D>(a);
  });
}

}  // namespace

int32_t DownsampledSide(int32_t size, int32_t factor) {
  return static_cast<int32_t>((int64_t{size} + factor - 1) / factor);
}

void FillLayer(const Image& source, DownsampleFactors factors, PixelWorld& layer) {
  if (layer.width != DownsampledSide(source.width, factors.x) ||
      layer.height != DownsampledSide(source.height, factors.y))
    throw CliError("internal error: the layer buffer does not match the downsampled input size");
  if (IsDeep(layer)) FillLayerAtDepth<HostDepth16>(source, factors, layer);
  else FillLayerAtDepth<HostDepth8>(source, factors, layer);
}

Image ImageFromWorld(const PixelWorld& world, bool keepAlpha) {
  Image image;
  const int channels = keepAlpha ? 4 : 3;
  if (IsDeep(world)) {
    image.Allocate(world.width, world.height, channels, SampleType::kUInt16);
    uint16_t* out = image.u16.data();
    ForEachOutputPixel<HostDepth16>(world, keepAlpha, [&](uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
      *out++ = FileSample16(r);
      *out++ = FileSample16(g);
      *out++ = FileSample16(b);
      if (keepAlpha) *out++ = FileSample16(a);
    });
  } else {
    image.Allocate(world.width, world.height, channels, SampleType::kUInt8);
    uint8_t* out = image.u8.data();
    ForEachOutputPixel<HostDepth8>(world, keepAlpha, [&](uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
      *out++ = static_cast<uint8_t>(r);
      *out++ = static_cast<uint8_t>(g);
      *out++ = static_cast<uint8_t>(b);
      if (keepAlpha) *out++ = static_cast<uint8_t>(a);
    });
  }
  return image;
}

void VideoFrameFromWorld(const PixelWorld& world, bool keepAlpha, std::vector<uint8_t>& bytes) {
  if (IsDeep(world)) VideoFrameAtDepth<HostDepth16>(world, keepAlpha, bytes);
  else VideoFrameAtDepth<HostDepth8>(world, keepAlpha, bytes);
}

}  // namespace brivane_cli
