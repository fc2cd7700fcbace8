// The element's effect instance without GStreamer: a frame drawn in place
// over the buffer (one buffer as layer and output, 16-bit words converted in
// and out around the render) holds what the production host draws from a
// separate layer into a separate output; animated sliders are asked at each
// frame the effect integrates over; a library that declares other sliders is
// refused. These run in the sanitizer builds too, where GStreamer cannot.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "brivane_host/host.h"
#include "brivane_host/keyframes.h"
#include "brivane_host/pixel_buffer.h"
#include "brivane_host/sample_scale16.h"
#include "params/slider_table.h"
#include "snow_instance.h"
#include "snow_properties.h"

namespace brivane_gst {
namespace {

using brivane_host::Depth;
using brivane_host::PixelBuffer;

constexpr int32_t kWidth = 61, kHeight = 37;
constexpr int64_t kPadding = 24;  // bytes after each row of the buffer
constexpr FrameRate kPal{25, 1};
constexpr uint8_t kPaddingByte = 0x5A;

std::shared_ptr<const brivane_host::PluginLibrary> Library() {
  static const auto library = std::make_shared<const brivane_host::PluginLibrary>(BRIVANE_PLUGIN_PATH);
  return library;
}

// A frame as GStreamer holds it: rows with padding; ARGB bytes, or ARGB64
// words at full scale 65535, straight alpha that varies.
struct Frame {
  bool deep;
  int64_t stride;
  std::vector<uint8_t> bytes;

  explicit Frame(bool isDeep) : deep(isDeep), stride(kWidth * (isDeep ? 8 : 4) + kPadding) {
    bytes.assign(static_cast<size_t>(stride * kHeight), kPaddingByte);
    for (int32_t y = 0; y < kHeight; ++y) {
      for (int32_t x = 0; x < kWidth; ++x) {
        const uint32_t channel[4] = {x < kWidth / 2 ? 65535u : (x * 977u + y * 131u) % 65536u, x * 409u % 65536u,
                                     (y * 683u + x) % 65536u, x * y * 13u % 65536u};
        for (int c = 0; c < 4; ++c) {
          if (deep) {
            const auto word = static_cast<uint16_t>(channel[c]);
            std::memcpy(Pixel(x, y) + 2 * c, &word, 2);
          } else {
            Pixel(x, y)[c] = static_cast<uint8_t>(channel[c] >> 8);
          }
        }
      }
    }
  }
  uint8_t* Pixel(int32_t x, int32_t y) { return bytes.data() + y * stride + x * (deep ? 8 : 4); }
  FramePixels Pixels() { return {bytes.data(), stride, kWidth, kHeight}; }
};

// What the production host draws from this frame into a buffer of its own:
// the frame taken in as `brivane render` takes a 16-bit image, sent with
// separate layer and output, written out the same way.
std::vector<uint8_t> HostFrame(brivane_host::Host& host, Frame frame, int64_t k, int32_t shutterRaw) {
  const Depth depth = frame.deep ? Depth::k16 : Depth::k8;
  PixelBuffer layer(kWidth, kHeight, depth), out(kWidth, kHeight, depth);
  const size_t rowBytes = static_cast<size_t>(kWidth) * (frame.deep ? 8 : 4);
  auto row = [](PixelBuffer& buffer, int32_t y) {
    return static_cast<uint8_t*>(buffer.world().data) + y * buffer.world().rowBytes;
  };
  for (int32_t y = 0; y < kHeight; ++y) {
    if (frame.deep) {
      brivane_host::HostWordsFromSamples16(reinterpret_cast<const uint16_t*>(frame.Pixel(0, y)),
                                           reinterpret_cast<uint16_t*>(row(layer, y)), rowBytes / 2);
    } else {
      std::memcpy(row(layer, y), frame.Pixel(0, y), rowBytes);
    }
  }
  brivane_host::FrameTiming timing;
  timing.currentTime = static_cast<int32_t>(k);
  timing.timeStep = timing.localTimeStep = 1;
  timing.timeScale = kPal.timeScale;
  timing.shutterAngle = shutterRaw;
  EXPECT_EQ(host.Render(timing, layer, out), 0);
  for (int32_t y = 0; y < kHeight; ++y) {
    if (frame.deep) {
      brivane_host::Samples16FromHostWords(reinterpret_cast<const uint16_t*>(row(out, y)),
                                           reinterpret_cast<uint16_t*>(frame.Pixel(0, y)), rowBytes / 2);
    } else {
      std::memcpy(frame.Pixel(0, y), row(out, y), rowBytes);
    }
  }
  return frame.bytes;
}

std::unique_ptr<brivane_host::Host> PlainHost() {
  auto host = std::make_unique<brivane_host::Host>(*Library());
  EXPECT_EQ(host->GlobalSetup(), 0);
  EXPECT_EQ(host->ParamSetup(), 0);
  EXPECT_EQ(host->SequenceSetup(), 0);
  return host;
}

// Property values with Speed, Amount and the shutter set.
std::vector<double> Values(double speed, double shutterDegrees) {
  std::vector<double> values;
  for (const SnowProperty& p : SnowProperties()) {
    values.push_back(p.kind == PropertyKind::kShutterAngle ? shutterDegrees : p.defaultValue);
  }
  values[brivane::kParamIndexSpeed - 1] = speed;
  values[brivane::kParamIndexAmount - 1] = 3000;
  return values;
}

TEST(SnowInstance, InPlaceFramesEqualTheHostsOwnBuffersAtBothDepths) {
  for (const bool deep : {false, true}) {
    SCOPED_TRACE(deep ? "ARGB64" : "ARGB");
    SnowInstance instance(Library());
    instance.Configure({kPal, deep});
    std::unique_ptr<brivane_host::Host> host = PlainHost();
    host->SetSliderRaw(brivane::kParamIndexSpeed, brivane_host::RawFromValue(1.5));
    host->SetSliderRaw(brivane::kParamIndexAmount, brivane_host::RawFromValue(3000));
    // In order, then a jump back.
    for (const int64_t k : {0, 1, 2, 3, 9, 4}) {
      Frame frame(deep);
      const std::vector<uint8_t> expected = HostFrame(*host, frame, k, brivane_host::RawFromValue(0.5));
      instance.Render({k, static_cast<int32_t>(k)}, frame.Pixels(), Values(1.5, 180), nullptr);
      ASSERT_EQ(frame.bytes, expected) << "frame " << k;  // the row padding included
    }
  }
}

// Speed keyed as `brivane render --speed 0:0.5,4:3,9:-1` keys it, answered
// from the stream time the effect asks at.
class KeyedSpeed final : public SliderTimeline {
 public:
  bool ValueAt(int sliderIndex, uint64_t streamTime, double* value) override {
    if (sliderIndex != brivane::kParamIndexSpeed) return false;
    ++asked;
    const double frame = static_cast<double>(streamTime) / 40e6;  // 25 fps: exact at frame times
    struct Key {
      double frame, value;
    };
    const Key keys[] = {{0, 0.5}, {4, 3}, {9, -1}};
    *value = frame <= 0 ? 0.5 : frame >= 9 ? -1.0 : 0.0;
    for (int i = 0; i < 2; ++i) {
      const Key& a = keys[i];
      const Key& b = keys[i + 1];
      if (frame > a.frame && frame < b.frame) {
        *value = a.value + (b.value - a.value) * ((frame - a.frame) / (b.frame - a.frame));
      }
      if (frame == b.frame) *value = b.value;
    }
    return true;
  }
  int asked = 0;
};

TEST(SnowInstance, AnimatedSlidersAreAskedAtEveryFrameTheEffectSumsOver) {
  SnowInstance instance(Library());
  instance.Configure({kPal, false});
  std::unique_ptr<brivane_host::Host> host = PlainHost();
  host->SetSlider(brivane::kParamIndexSpeed,
                  brivane_host::SliderTrack::Keyframed({{0, 0.5}, {4, 3}, {9, -1}}, 1));
  host->SetSliderRaw(brivane::kParamIndexAmount, brivane_host::RawFromValue(3000));
  KeyedSpeed timeline;
  for (const int64_t k : {0, 1, 2, 7, 12, 5}) {
    Frame frame(false);
    const std::vector<uint8_t> expected = HostFrame(*host, frame, k, 0);
    timeline.asked = 0;
    instance.Render({k, static_cast<int32_t>(k)}, frame.Pixels(), Values(99, 0), &timeline);
    EXPECT_EQ(frame.bytes, expected) << "frame " << k;
    EXPECT_GE(timeline.asked, 1) << "frame " << k;  // the current frame's value at least
  }
}

TEST(SnowInstance, ALibraryWithOtherSlidersIsRefused) {
  const auto fake = std::make_shared<const brivane_host::PluginLibrary>(HOST_FAKE_PLUGIN_PATH);
  try {
    SnowInstance instance(fake);
    FAIL() << "an instance on a library with other sliders";
  } catch (const SnowError& error) {
    EXPECT_NE(std::string(error.what()).find("otherwise than this element was built for ('Amount')"),
              std::string::npos)
        << error.what();
    EXPECT_NE(std::string(error.what()).find(HOST_FAKE_PLUGIN_PATH), std::string::npos) << error.what();
  }
}

}  // namespace
}  // namespace brivane_gst
