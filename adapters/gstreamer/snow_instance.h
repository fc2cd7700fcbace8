// One instance of the effect behind the element, on the production host: the
// only file of the element that speaks to the host. It sets the instance up
// as a host does, takes the caps' rate, size and depth, and renders a frame
// over the buffer's own pixels: ARGB as it is (the effect's byte order),
// ARGB64 converted to the effect's 16-bit scale and back, in place, by the
// conversions `brivane render` reads and writes 16-bit images with.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "stream_clock.h"

namespace brivane_host {
class Host;
class PluginLibrary;
}  // namespace brivane_host

namespace brivane_gst {

// A failure of the library or the effect, told in one line.
class SnowError : public std::runtime_error {
 public:
  explicit SnowError(const std::string& message) : std::runtime_error(message) {}
};

// The application's animation of a slider, if it has one.
class SliderTimeline {
 public:
  // True with *value when slider `sliderIndex` (1-based) is animated: its
  // value at `streamTime` (ns). False: the slider keeps the frame's value.
  virtual bool ValueAt(int sliderIndex, uint64_t streamTime, double* value) = 0;

 protected:
  ~SliderTimeline() = default;
};

struct FrameFormat {
  FrameRate rate;
  bool deep = false;  // ARGB64; otherwise ARGB
  int32_t pixelAspectNum = 1;
  uint32_t pixelAspectDen = 1;
};

// A frame's pixels in the buffer: rows `stride` bytes apart.
struct FramePixels {
  void* data = nullptr;
  int64_t stride = 0;
  int32_t width = 0;
  int32_t height = 0;
};

// <folder of the element's library>/brivane/libbrivane.so.N, N the major
// version. GStreamer tries every file ending in .so in and below its plug-in
// folders as a plug-in of its own; the version after the suffix keeps its
// scanner off the effect's copy.
std::string LibraryBesideElement();

// The library beside the element, loaded at the first call and kept for
// the process: every element drives the same one, and a second element
// meets the same failure as the first. Throws SnowError naming the file and
// the cause.
std::shared_ptr<const brivane_host::PluginLibrary> ElementLibrary();

class SnowInstance {
 public:
  // Sets an instance of the effect up on `library` as a host does: global,
  // parameter and sequence setup. Throws SnowError naming the step and the
  // cause, or a library that declares other sliders than the element was
  // built with.
  explicit SnowInstance(std::shared_ptr<const brivane_host::PluginLibrary> library);
  ~SnowInstance();
  SnowInstance(const SnowInstance&) = delete;
  SnowInstance& operator=(const SnowInstance&) = delete;

  // The stream's format. A new rate starts the motion sums anew: sums kept
  // at another rate mean nothing at this one.
  void Configure(const FrameFormat& format);

  // Renders the frame at `place` over `pixels`, in place. `values` holds one
  // value per entry of SnowProperties(); `timeline` (may be null) answers
  // the earlier values of animated sliders. Throws SnowError.
  void Render(FramePlace place, const FramePixels& pixels, const std::vector<double>& values,
              SliderTimeline* timeline);

 private:
  int32_t SliderRaw(int sliderIndex, int32_t time, uint32_t timeScale) const;

  std::shared_ptr<const brivane_host::PluginLibrary> library_;
  std::unique_ptr<brivane_host::Host> host_;
  FrameFormat format_;
  bool configured_ = false;
  // What the sliders answer during a render.
  std::vector<double> values_;
  SliderTimeline* timeline_ = nullptr;
};

}  // namespace brivane_gst
