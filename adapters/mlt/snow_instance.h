// One instance of the effect behind a host of its own, driven frame by frame
// with MLT's frames: the time is the filter's position at the profile's rate
// N/M (frame k at time k x M, scale N, as `brivane render --fps N/M`), and
// every slider value the effect asks for, at the frame or at any earlier
// one, is read from the filter's properties at that position, so animated
// Speed and Frequency integrate exactly. Not for two threads at once: the
// pool hands each thread an instance of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "brivane_host/host.h"
#include "snow_catalog.h"

namespace brivane_mlt {

// The filter's values as the instance reads them: param i of the catalog's
// list, in its own units, at a position. Called on the rendering thread, also
// from inside the effect's callbacks.
class ValueSource {
 public:
  virtual ~ValueSource() = default;
  // Whether the value can differ between positions (keyframes).
  virtual bool Animated(size_t param) const = 0;
  virtual double ValueAt(size_t param, int32_t position) const = 0;
};

struct SnowFrame {
  int32_t position = 0;  // the filter's own frame number
  uint32_t timeScale = 25;   // the rate N/M, in lowest terms
  int32_t frameDuration = 1;
  uint8_t* rgba = nullptr;  // width x height RGBA8888, packed rows; drawn on in place
  int32_t width = 0;
  int32_t height = 0;
  HostRational downsampleX{1, 1};
  HostRational downsampleY{1, 1};
  HostRational pixelAspect{1, 1};
  const ValueSource* values = nullptr;
  // Changes whenever a value at any position may have changed (an edited
  // keyframe, a new length for keyframes counted from the end): the motion
  // sums of earlier frames are then formed anew.
  const std::string* valuesKey = nullptr;
};

enum class RenderOutcome { kDrawn, kBeyondHostTime, kPluginFailed };

class SnowInstance {
 public:
  // Global, parameter and sequence setup. Throws std::runtime_error with one
  // line when the plug-in refuses one.
  explicit SnowInstance(std::shared_ptr<const SnowCatalog> catalog);
  ~SnowInstance();

  SnowInstance(const SnowInstance&) = delete;
  SnowInstance& operator=(const SnowInstance&) = delete;

  // Draws the snow on frame.rgba. Anything but kDrawn leaves the pixels as
  // they came; *message then says why, in one line.
  RenderOutcome Render(const SnowFrame& frame, std::string* message);

  // The position of the last frame drawn; -1 before any.
  int32_t lastPosition() const { return lastPosition_; }

 private:
  struct SliderState {
    size_t param = 0;  // index into the catalog's list
    bool animated = false;
    int32_t raw = 0;   // the value at the frame, when not animated
  };

  int32_t SampleSlider(const SliderState& state, int32_t time) const;

  std::shared_ptr<const SnowCatalog> catalog_;
  brivane_host::Host host_;
  std::vector<SliderState> sliders_;  // by slider index - 1
  std::vector<uint8_t> layer_;        // the input in the effect's A,R,G,B order

  // What the motion cache was formed with.
  std::string valuesKey_;
  uint32_t timeScale_ = 0;
  int32_t frameDuration_ = 0;
  int32_t lastPosition_ = -1;

  // The frame being rendered, for the samplers.
  const ValueSource* values_ = nullptr;
};

// Instances for the threads that render at once. Acquire prefers the idle
// instance that drew the frame before `position`, so frames rendered in order
// continue its motion sums; any other instance sums from time 0, which gives
// the same bytes.
class InstancePool {
 public:
  explicit InstancePool(std::shared_ptr<const SnowCatalog> catalog) : catalog_(std::move(catalog)) {}

  // Throws what SnowInstance's constructor throws.
  std::unique_ptr<SnowInstance> Acquire(int32_t position);
  void Release(std::unique_ptr<SnowInstance> instance);

  size_t created() const;

 private:
  std::shared_ptr<const SnowCatalog> catalog_;
  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<SnowInstance>> idle_;
  size_t created_ = 0;
};

}  // namespace brivane_mlt
