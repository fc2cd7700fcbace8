// Pixels from image samples into the host's buffers and back out to files
// and video frames, with the integer rounding the command line promises.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "brivane_host/pixel_buffer.h"
#include "frames/pixel_convert.h"

namespace brivane_cli {
namespace {

using brivane_host::Depth;
using brivane_host::PixelBuffer;

// One pixel of `channels` samples, all equal to `value` except the last
// when it is alpha.
Image OnePixel(SampleType type, int channels, double value, double alpha = -1) {
  Image image;
  image.Allocate(1, 1, channels, type);
  for (int c = 0; c < channels; ++c) {
    // Alpha replaces the last sample only where that channel is alpha, in 2- and 4-channel images.
    // With the default of -1 each channel gets the value, an alpha channel included, so a test
    // that cares about alpha passes one of 0 or more.
    const double v = (alpha >= 0 && c == channels - 1 && (channels == 2 || channels == 4)) ? alpha : value;
    // The integer casts truncate and are undefined for values out of range, so NaN, infinity and
    // negative samples belong with kFloat only.
    switch (type) {
      case SampleType::kUInt8: image.u8[static_cast<size_t>(c)] = static_cast<uint8_t>(v); break;
      case SampleType::kUInt16: image.u16[static_cast<size_t>(c)] = static_cast<uint16_t>(v); break;
      case SampleType::kFloat: image.f32[static_cast<size_t>(c)] = static_cast<float>(v); break;
    }
  }
  return image;
}

// Converts the image's first pixel without downsampling and returns it in the host's order, alpha
// first and then R, G, B, while the image holds alpha last.
std::array<uint16_t, 4> LayerPixel(const Image& image, Depth depth) {
  PixelBuffer layer(1, 1, depth);
  FillLayer(image, {1, 1}, layer.world());
  return layer.Get(0, 0);
}

TEST(PixelConvertTest, SamplesRescaleToTheRenderDepth) {
  struct Case {
    SampleType type;
    double sample;
    Depth depth;
    uint16_t expected;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The samples sit where rounding shows. At depth 8 a 16-bit 128 gives (32640 + 32767) / 65535 =
  // 0, while 129 gives (32895 + 32767) / 65535 = 1. At depth 16 a float 0.1 gives 3276.8 + 0.5,
  // cut to 3277.
  const Case cases[] = {
      // 8-bit at depth 8: as is.
      {SampleType::kUInt8, 0, Depth::k8, 0},
      {SampleType::kUInt8, 77, Depth::k8, 77},
      {SampleType::kUInt8, 255, Depth::k8, 255},
      // 8-bit at depth 16: (v * 32768 + 127) / 255.
      {SampleType::kUInt8, 1, Depth::k16, 129},
      {SampleType::kUInt8, 128, Depth::k16, 16448},
      {SampleType::kUInt8, 254, Depth::k16, 32639},
      {SampleType::kUInt8, 255, Depth::k16, 32768},
      // 16-bit at depth 16: (v * 32768 + 32767) / 65535.
      {SampleType::kUInt16, 1, Depth::k16, 1},
      {SampleType::kUInt16, 2, Depth::k16, 1},
      {SampleType::kUInt16, 32768, Depth::k16, 16384},
      {SampleType::kUInt16, 65534, Depth::k16, 32767},
      {SampleType::kUInt16, 65535, Depth::k16, 32768},
      // 16-bit at depth 8: (v * 255 + 32767) / 65535.
      {SampleType::kUInt16, 128, Depth::k8, 0},
      {SampleType::kUInt16, 129, Depth::k8, 1},
      {SampleType::kUInt16, 32768, Depth::k8, 128},
      {SampleType::kUInt16, 65535, Depth::k8, 255},
      // Float: clamp to [0, 1], trunc(v * full scale + 0.5); NaN gives 0.
      {SampleType::kFloat, 0.5, Depth::k16, 16384},
      {SampleType::kFloat, 0.1, Depth::k16, 3277},
      {SampleType::kFloat, 0.99999, Depth::k16, 32768},
      {SampleType::kFloat, 0.1, Depth::k8, 26},
      {SampleType::kFloat, 0.25, Depth::k8, 64},
      {SampleType::kFloat, -0.5, Depth::k8, 0},
      {SampleType::kFloat, 7.0, Depth::k16, 32768},
      {SampleType::kFloat, nan, Depth::k16, 0},
      {SampleType::kFloat, std::numeric_limits<double>::infinity(), Depth::k8, 255},
  };
  for (const Case& c : cases) {
    const auto pixel = LayerPixel(OnePixel(c.type, 3, c.sample), c.depth);
    // Depth 16 has its full scale at 32768, not 65535. The images here have three channels, so
    // alpha is expected at this value.
    const uint16_t full = c.depth == Depth::k8 ? 255 : 32768;
    EXPECT_EQ(pixel, (std::array<uint16_t, 4>{full, c.expected, c.expected, c.expected}))
        << "sample " << c.sample << " type " << static_cast<int>(c.type) << " depth " << static_cast<int>(c.depth);
  }
}

TEST(PixelConvertTest, GreyFillsRgbAndMissingAlphaIsFullScale) {
  EXPECT_EQ(LayerPixel(OnePixel(SampleType::kUInt8, 1, 90), Depth::k8), (std::array<uint16_t, 4>{255, 90, 90, 90}));
  // With two channels the second is alpha, so 10 moves to the front and the grey 90 fills the
  // three colours.
  EXPECT_EQ(LayerPixel(OnePixel(SampleType::kUInt8, 2, 90, 10), Depth::k8),
            (std::array<uint16_t, 4>{10, 90, 90, 90}));
  EXPECT_EQ(LayerPixel(OnePixel(SampleType::kUInt16, 1, 65535), Depth::k16),
            (std::array<uint16_t, 4>{32768, 32768, 32768, 32768}));
  // Straight alpha: the colour is not scaled by it.
  EXPECT_EQ(LayerPixel(OnePixel(SampleType::kUInt8, 4, 200, 0), Depth::k16),
            (std::array<uint16_t, 4>{0, 25700, 25700, 25700}));
  // Alpha rounds like a colour sample: 0.25 * 255 + 0.5 = 64.25 gives 64, and 0.5 gives 128.
  EXPECT_EQ(LayerPixel(OnePixel(SampleType::kFloat, 4, 0.5, 0.25), Depth::k8),
            (std::array<uint16_t, 4>{64, 128, 128, 128}));
}

TEST(PixelConvertTest, ChannelsKeepTheirOrder) {
  Image image;
  image.Allocate(1, 1, 4, SampleType::kUInt8);
  // Four different values make a swapped pair of channels visible. The assignment replaces the
  // allocated samples, so it must hold exactly one per channel.
  image.u8 = {10, 20, 30, 40};  // R, G, B, A
  EXPECT_EQ(LayerPixel(image, Depth::k8), (std::array<uint16_t, 4>{40, 10, 20, 30}));
}

// A downsampled layer is ceil(W / NX) x ceil(H / NY), pixel (x, y) taken
// from input pixel (x * NX, y * NY), into padded and bottom-up buffers alike.
TEST(PixelConvertTest, DownsampledLayersSubsampleTheInput) {
  Image image;
  image.Allocate(7, 5, 1, SampleType::kUInt8);
  // Each sample encodes its own position, y in the tens and x in the units, so a wrong result
  // tells which input pixel was read. The largest is 46, well within 8 bits.
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) image.u8[static_cast<size_t>(y * 7 + x)] = static_cast<uint8_t>(10 * y + x);
  struct Case {
    DownsampleFactors factors;
    int32_t width, height;
  };
  // Factors of {3, 2} give ceil(7 / 3) = 3 by ceil(5 / 2) = 3. Factors larger than the image, as
  // in {8, 9}, still leave one pixel.
  const Case cases[] = {{{1, 1}, 7, 5}, {{2, 2}, 4, 3}, {{3, 2}, 3, 3}, {{7, 5}, 1, 1}, {{8, 9}, 1, 1}};
  for (const Case& c : cases) {
    // The sizes are asserted first because the layer below is built from them, and a mismatch
    // would make the pixel checks meaningless.
    ASSERT_EQ(DownsampledSide(7, c.factors.x), c.width);
    ASSERT_EQ(DownsampledSide(5, c.factors.y), c.height);
    for (bool bottomUp : {false, true}) {
      PixelBuffer layer(c.width, c.height, Depth::k8, 12, bottomUp);
      FillLayer(image, c.factors, layer.world());
      EXPECT_TRUE(layer.PaddingIntact());
      for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
          // With factors {3, 2}, layer pixel (2, 1) expects 10 * 1 * 2 + 2 * 3 = 26, the input
          // sample at (6, 2). Reading red alone is enough for a grey image.
          const uint16_t expected = static_cast<uint16_t>(10 * y * c.factors.y + x * c.factors.x);
          EXPECT_EQ(layer.Get(x, y)[1], expected) << "factors " << c.factors.x << "," << c.factors.y;
        }
    }
  }
  // The largest 32-bit side must round up without overflow, which adding factor - 1 in 32 bits
  // would cause.
  EXPECT_EQ(DownsampledSide(2147483647, 2), 1073741824);
}

TEST(PixelConvertTest, SixteenBitFilesStoreTheHostScaleStretched) {
  struct Case {
    uint16_t host;
    uint16_t file;
  };
  // Stretching by 65535 / 32768 rounds to nearest: 1 becomes 1.99997, so 2, and 16384 becomes
  // 32767.5, so 32768. A host value above full scale, such as 65535, is held at 65535.
  const Case cases[] = {{0, 0}, {1, 2}, {16384, 32768}, {32767, 65533}, {32768, 65535}, {65535, 65535}};
  for (const Case& c : cases) {
    PixelBuffer frame(1, 1, Depth::k16);
    frame.Set(0, 0, {32768, c.host, c.host, c.host});
    const Image image = ImageFromWorld(frame.world(), true);
    ASSERT_EQ(image.type, SampleType::kUInt16);
    EXPECT_EQ(image.u16, (std::vector<uint16_t>{c.file, c.file, c.file, 65535})) << c.host;
  }
}

TEST(PixelConvertTest, FormatsWithoutAlphaShowTheFrameOverBlack) {
  PixelBuffer frame8(2, 1, Depth::k8);
  // Without alpha each colour is multiplied by alpha / 255: 200 * 128 / 255 = 100.4 gives 100, and
  // in the next pixel 200 * 100 / 255 = 78.4 gives 78. With alpha kept, the colours stay as they
  // are.
  frame8.Set(0, 0, {128, 255, 200, 0});
  frame8.Set(1, 0, {100, 200, 255, 255});
  const Image rgb8 = ImageFromWorld(frame8.world(), false);
  EXPECT_EQ(rgb8.channels, 3);
  EXPECT_EQ(rgb8.u8, (std::vector<uint8_t>{128, 100, 0, 78, 100, 100}));
  const Image rgba8 = ImageFromWorld(frame8.world(), true);
  EXPECT_EQ(rgba8.u8, (std::vector<uint8_t>{255, 200, 0, 128, 200, 255, 255, 100}));

  PixelBuffer frame16(1, 1, Depth::k16);
  frame16.Set(0, 0, {16384, 32768, 20000, 1000});
  const Image rgb16 = ImageFromWorld(frame16.world(), false);
  // Over black at the host scale, then stretched to the file's.
  EXPECT_EQ(rgb16.u16, (std::vector<uint16_t>{32768, 20000, 1000}));  // 16384, 10000, 500 stretched
}

TEST(PixelConvertTest, VideoFramesAreEightBit) {
  PixelBuffer frame16(3, 1, Depth::k16, 6, true);
  // The values 65 and 64 lie either side of a rounding step: 65 * 255 / 32768 = 0.506 gives 1, and
  // 64 gives 0.498, so 0. Row padding and bottom-up order must not reach the output.
  frame16.Set(0, 0, {32768, 65, 16384, 32768});
  frame16.Set(1, 0, {16384, 32768, 0, 64});
  frame16.Set(2, 0, {0, 32768, 32768, 32768});
  std::vector<uint8_t> bytes;
  VideoFrameFromWorld(frame16.world(), true, bytes);
  EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 128, 255, 255, 255, 0, 0, 128, 255, 255, 255, 0}));
  // The vector still holds the 12 bytes of the RGBA frame, and must come back with just the 9 of
  // RGB. The half-transparent red becomes 128 and the fully transparent white becomes black.
  VideoFrameFromWorld(frame16.world(), false, bytes);
  EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 128, 255, 128, 0, 0, 0, 0, 0}));
}

// The bytes --checksum hashes are the host's canonical bytes, whatever the
// buffer's row layout, in both depths, and a buffer used before is reused.
TEST(PixelConvertTest, ChecksumBytesAreTheCanonicalBytes) {
  // Starts with stray bytes of an unrelated length and is shared by all the layouts, so anything
  // left from an earlier call would break the comparison.
  std::vector<uint8_t> bytes(7, 0xEE);
  for (const Depth depth : {Depth::k8, Depth::k16}) {
    for (const int32_t padding : {0, 12}) {
      for (const bool bottomUp : {false, true}) {
        SCOPED_TRACE(std::to_string(padding) + (bottomUp ? " bottom-up" : " top-down"));
        PixelBuffer frame(5, 3, depth, padding, bottomUp);
        for (int32_t y = 0; y < 3; ++y)
          for (int32_t x = 0; x < 5; ++x) {
            // The multipliers keep values within each depth's scale: at most 174 at depth 8 and
            // 24885 at depth 16.
            const uint16_t v = static_cast<uint16_t>(depth == Depth::k8 ? (x * 40 + y * 7) : (x * 6007 + y * 301 + 255));
            // Different divisors give the channels different values, so a mix-up of channels
            // changes the bytes.
            frame.Set(x, y, {static_cast<uint16_t>(v / 2), v, static_cast<uint16_t>(v / 3), static_cast<uint16_t>(v / 5)});
          }
        CanonicalFrameBytes(frame.world(), bytes);
        EXPECT_EQ(bytes, frame.CanonicalBytes());
      }
    }
  }
}

}  // namespace
}  // namespace brivane_cli
