/*
 * Converts between images and the host's pixels, which are four words in the order alpha, red,
 * green, blue, at 8 or 16 bits each. On the way in, FillLayer picks the depth from the layer, then
 * the sample type and channel count from the image, and ends in one specialised row loop that also
 * downsamples. On the way out, image files and video frames share FileSamplesFromWorld and differ
 * in the function that scales a word. CanonicalFrameBytes stands apart: it copies the words
 * without scaling them.
 */
#include "frames/pixel_convert.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

#include "abi/pixel_depth.h"
#include "brivane_host/sample_scale16.h"
#include "platform/cli_error.h"

namespace brivane_cli {
namespace {

// What differs between the host's two pixel depths.
template <class WordT, uint32_t kFullScale>
struct HostDepth {
  using Word = WordT;
  // The word value that means 1.0. The conversions below branch on whether it is 255 at compile
  // time.
  static constexpr uint32_t kFull = kFullScale;
};
using HostDepth8 = HostDepth<uint8_t, brivane::kDepth8.fullScale>;
using HostDepth16 = HostDepth<uint16_t, brivane::kDepth16.fullScale>;

using brivane::IsDeep;

template <class D>
typename D::Word* Row(PixelWorld& world, int32_t y) {
  // rowBytes counts bytes, not words, and a row may be longer than its pixels, so the step is
  // taken on a byte pointer before the cast.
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
  // Adding 127, about half the divisor, rounds to nearest: 128 becomes 16448, and 255 becomes
  // exactly 32768.
  if constexpr (D::kFull == 255) return v;
  else return (v * 32768u + 127u) / 255u;
}
template <class D>
uint32_t FromUInt16(uint32_t v) {
  // Rounds to nearest as well: a sample of 100 gives 0 and 200 gives 1. The largest sum, 16744192,
  // fits in 32 bits.
  if constexpr (D::kFull == 255) return (v * 255u + 32767u) / 65535u;
  else return brivane_host::HostWordFromSample16(static_cast<uint16_t>(v));
}
template <class D>
uint32_t FromFloat(float sample) {
  const double v = sample;
  if (!(v > 0.0)) return 0;  // negatives, zero and NaN
  // Values above 1 and infinity stop at full scale, which also keeps the cast below within range.
  if (v >= 1.0) return D::kFull;
  return static_cast<uint32_t>(v * D::kFull + 0.5);  // in [0.5, full + 0.5): the cast truncates
}

// One row loop per (depth, sample type, channel count): the channel layout
// is a constant of the loop, so nothing is decided per pixel.
template <class D, int kChannels, class Sample, class Convert>
void FillLayerRows(const Sample* samples, int32_t sourceWidth, DownsampleFactors factors, PixelWorld& layer,
                   Convert convert) {
  using Word = typename D::Word;
  const size_t sourceRowSamples = static_cast<size_t>(sourceWidth) * kChannels;
  // Downsampling takes the top-left pixel of each block and averages nothing. With factors.x = 2
  // and four channels, each output pixel moves 8 samples on.
  const size_t step = static_cast<size_t>(factors.x) * kChannels;
  for (int32_t y = 0; y < layer.height; ++y) {
    // Computed in size_t, since the sample offset of a large image can exceed 32 bits.
    const Sample* in = samples + static_cast<size_t>(y) * static_cast<size_t>(factors.y) * sourceRowSamples;
    Word* out = Row<D>(layer, y);
    // The layer's size bounds the reads from the source: a width of 5 at factor 2 makes 3 output
    // pixels, from columns 0, 2 and 4.
    for (int32_t x = 0; x < layer.width; ++x, in += step, out += 4) {
      if constexpr (kChannels <= 2) {
        const Word grey = static_cast<Word>(convert(in[0]));
        out[1] = out[2] = out[3] = grey;
      } else {
        out[1] = static_cast<Word>(convert(in[0]));
        out[2] = static_cast<Word>(convert(in[1]));
        out[3] = static_cast<Word>(convert(in[2]));
      }
      // Alpha comes last in the source but first in a host pixel. A source without alpha becomes
      // fully opaque.
      if constexpr (kChannels == 2 || kChannels == 4) out[0] = static_cast<Word>(convert(in[kChannels - 1]));
      else out[0] = static_cast<Word>(D::kFull);
    }
  }
}

template <class D, class Sample, class Convert>
void FillLayerFrom(const Image& source, const std::vector<Sample>& samples, DownsampleFactors factors,
                   PixelWorld& layer, Convert convert) {
  // Turns the run-time channel count into a template argument. Any other count throws before the
  // layer is touched.
  switch (source.channels) {
    case 1: return FillLayerRows<D, 1>(samples.data(), source.width, factors, layer, convert);
    case 2: return FillLayerRows<D, 2>(samples.data(), source.width, factors, layer, convert);
    case 3: return FillLayerRows<D, 3>(samples.data(), source.width, factors, layer, convert);
    case 4: return FillLayerRows<D, 4>(samples.data(), source.width, factors, layer, convert);
    default: throw CliError("internal error: an image with " + std::to_string(source.channels) + " channels");
  }
}

template <class D>
void FillLayerAtDepth(const Image& source, DownsampleFactors factors, PixelWorld& layer) {
  // The type says which of the image's sample vectors holds the picture; only that one is read.
  switch (source.type) {
    case SampleType::kUInt8:
      FillLayerFrom<D>(source, source.u8, factors, layer, [](uint8_t v) { return FromUInt8<D>(v); });
      break;
    case SampleType::kUInt16:
      FillLayerFrom<D>(source, source.u16, factors, layer, [](uint16_t v) { return FromUInt16<D>(v); });
      break;
    case SampleType::kFloat:
      FillLayerFrom<D>(source, source.f32, factors, layer, [](float v) { return FromFloat<D>(v); });
      break;
  }
}

// Straight colour over black: the colour scaled by its alpha, rounded.
template <class D>
uint32_t OverBlack(uint32_t colour, uint32_t alpha) {
  // A 16-bit alpha word can exceed full scale, and unclamped it would brighten the colour. In 8
  // bits, colour 200 at alpha 128 gives (25600 + 127) / 255 = 100. Even the largest 16-bit
  // product, 65535 * 32768, fits in 32 bits.
  alpha = std::min(alpha, D::kFull);
  return (colour * alpha + D::kFull / 2) / D::kFull;
}

// A host 16-bit word as a 16-bit file sample; words above full scale saturate.
uint16_t FileSample16(uint32_t h) { return brivane_host::Sample16FromHostWord(static_cast<uint16_t>(h)); }

template <class D>
uint8_t VideoSample(uint32_t h) {
  // The half step rounds, so 16384 becomes 128. The cap matters for words above full scale: 65535
  // would come out as 510, and the cast would wrap that to 254.
  if constexpr (D::kFull == 255) return static_cast<uint8_t>(h);
  else return static_cast<uint8_t>(std::min<uint32_t>((h * 255u + 16384u) / 32768u, 255u));
}

// The frame as file samples, rows top to bottom: R, G, B (and A) at the
// file's scale; without alpha the colour is composited over black first.
template <class D, bool kKeepAlpha, class Sample, class FileSample>
void FileSamplesFromWorld(const PixelWorld& world, Sample* samples, FileSample fileSample) {
  constexpr size_t kChannels = kKeepAlpha ? 4 : 3;
  const size_t rowSamples = static_cast<size_t>(world.width) * kChannels;
  for (int32_t y = 0; y < world.height; ++y) {
    const typename D::Word* in = Row<D>(world, y);
    Sample* out = samples + static_cast<size_t>(y) * rowSamples;
    for (int32_t x = 0; x < world.width; ++x, in += 4, out += kChannels) {
      const uint32_t a = in[0], r = in[1], g = in[2], b = in[3];
      // With alpha kept, the colour is written as it stands, not multiplied, and alpha moves from
      // first place to last.
      if constexpr (kKeepAlpha) {
        out[0] = fileSample(r);
        out[1] = fileSample(g);
        out[2] = fileSample(b);
        out[3] = fileSample(a);
      } else {
        out[0] = fileSample(OverBlack<D>(r, a));
        out[1] = fileSample(OverBlack<D>(g, a));
        out[2] = fileSample(OverBlack<D>(b, a));
      }
    }
  }
}

template <class D, bool kKeepAlpha>
void VideoFrameAtDepth(const PixelWorld& world, std::vector<uint8_t>& bytes) {
  // resize() keeps the buffer of the frame before: no allocation per frame.
  bytes.resize(static_cast<size_t>(world.width) * static_cast<size_t>(world.height) * (kKeepAlpha ? 4 : 3));
  FileSamplesFromWorld<D, kKeepAlpha>(world, bytes.data(), VideoSample<D>);
}

}  // namespace

int32_t DownsampledSide(int32_t size, int32_t factor) {
  // Rounds up so that a partial block at the edge still gets a pixel: 5 by 2 gives 3. The sum is
  // 64-bit because a size near the int32_t maximum would overflow. The factor must be at least 1.
  return static_cast<int32_t>((int64_t{size} + factor - 1) / factor);
}

void FillLayer(const Image& source, DownsampleFactors factors, PixelWorld& layer) {
  // The row loops rely on this match: they run over the layer's size and derive every source
  // position from it, so a larger layer would read past the image.
  if (layer.width != DownsampledSide(source.width, factors.x) ||
      layer.height != DownsampledSide(source.height, factors.y))
    throw CliError("internal error: the layer buffer does not match the downsampled input size");
  if (IsDeep(layer)) FillLayerAtDepth<HostDepth16>(source, factors, layer);
  else FillLayerAtDepth<HostDepth8>(source, factors, layer);
}

Image ImageFromWorld(const PixelWorld& world, bool keepAlpha) {
  Image image;
  ImageFromWorld(world, keepAlpha, image);
  return image;
}

void ImageFromWorld(const PixelWorld& world, bool keepAlpha, Image& image) {
  const int channels = keepAlpha ? 4 : 3;
  // 8-bit host words and 8-bit file samples share the full scale of 255, so the value passes
  // through unchanged.
  const auto byte = [](uint32_t h) { return static_cast<uint8_t>(h); };
  if (IsDeep(world)) {
    // The file's depth follows the world's. Allocate comes first because the sample pointer passed
    // below is taken from the storage it sets up.
    image.Allocate(world.width, world.height, channels, SampleType::kUInt16);
    if (keepAlpha) FileSamplesFromWorld<HostDepth16, true>(world, image.u16.data(), FileSample16);
    else FileSamplesFromWorld<HostDepth16, false>(world, image.u16.data(), FileSample16);
  } else {
    image.Allocate(world.width, world.height, channels, SampleType::kUInt8);
    if (keepAlpha) FileSamplesFromWorld<HostDepth8, true>(world, image.u8.data(), byte);
    else FileSamplesFromWorld<HostDepth8, false>(world, image.u8.data(), byte);
  }
}

void VideoFrameFromWorld(const PixelWorld& world, bool keepAlpha, std::vector<uint8_t>& bytes) {
  // Both depths end as 8-bit samples; only the scaling differs.
  if (IsDeep(world)) {
    if (keepAlpha) VideoFrameAtDepth<HostDepth16, true>(world, bytes);
    else VideoFrameAtDepth<HostDepth16, false>(world, bytes);
  } else {
    if (keepAlpha) VideoFrameAtDepth<HostDepth8, true>(world, bytes);
    else VideoFrameAtDepth<HostDepth8, false>(world, bytes);
  }
}

// Gives the same bytes for the same pixels whatever the row padding or the machine's byte order:
// rows packed tightly, alpha first, 16-bit words low byte first.
void CanonicalFrameBytes(const PixelWorld& world, std::vector<uint8_t>& bytes) {
  const size_t wordBytes = IsDeep(world) ? 2 : 1;
  // Only the pixels count, not the padding: a 3-pixel row of 16-bit words takes 3 * 4 * 2 = 24
  // bytes.
  const size_t rowBytes = static_cast<size_t>(world.width) * 4 * wordBytes;
  bytes.resize(rowBytes * static_cast<size_t>(world.height));
  for (int32_t y = 0; y < world.height; ++y) {
    const uint8_t* in = static_cast<const uint8_t*>(world.data) + y * world.rowBytes;
    uint8_t* out = bytes.data() + static_cast<size_t>(y) * rowBytes;
    if (wordBytes == 1 || std::endian::native == std::endian::little) {
      // The buffer's own words are already in that order.
      std::memcpy(out, in, rowBytes);
    } else {
      const uint16_t* words = reinterpret_cast<const uint16_t*>(in);
      for (size_t i = 0; i < rowBytes / 2; ++i) {
        // On a big-endian machine each word is split by value, so 0x1234 is stored as 0x34, 0x12.
        out[2 * i] = static_cast<uint8_t>(words[i] & 0xFF);
        out[2 * i + 1] = static_cast<uint8_t>(words[i] >> 8);
      }
    }
  }
}

}  // namespace brivane_cli
