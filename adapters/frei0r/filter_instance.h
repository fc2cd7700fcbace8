// One frei0r instance: one instance of the effect behind a host of its own,
// the frame buffers it needs (taken once, at construction), the parameter
// values and the clock. Calls on one instance are serialised, so a host that
// updates it from several threads at once (MLT's sliced rendering) is safe.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "brivane_host/host.h"
#include "frame_clock.h"
#include "plugin_catalog.h"

namespace brivane_frei0r {

class FilterInstance {
 public:
  // Throws std::bad_alloc when the buffers cannot be had. An effect that
  // cannot be set up leaves the instance passing frames through, said once.
  FilterInstance(std::shared_ptr<const PluginCatalog> catalog, unsigned width, unsigned height);
  ~FilterInstance();

  FilterInstance(const FilterInstance&) = delete;
  FilterInstance& operator=(const FilterInstance&) = delete;

  // `value` points at a double (sliders, shutter, quality) or a char* (the
  // frame rate), as frei0r passes them. Unknown indexes are ignored.
  void SetParam(int index, const void* value);
  void GetParam(int index, void* value);

  // `in` and `out` hold width x height RGBA8888 pixels, packed rows.
  void Update(double time, const uint32_t* in, uint32_t* out);

 private:
  void PassThrough(const uint32_t* in, uint32_t* out) const;
  void SetUp();

  std::mutex mutex_;
  std::shared_ptr<const PluginCatalog> catalogHold_;  // keeps the library loaded
  const PluginCatalog& catalog_;
  int32_t width_;
  int32_t height_;
  size_t pixels_;
  std::vector<uint8_t> layer_;  // the input in the effect's A,R,G,B order
  std::unique_ptr<brivane_host::Host> host_;  // null: frames pass through

  std::vector<double> values_;  // each parameter's frei0r value
  char frameRateText_[64] = "auto";
  int32_t shutterRaw_ = 0;
  int32_t quality_ = 1;
  FrameClock clock_;

  bool warnedTime_ = false;
  bool warnedRate_ = false;
  bool warnedRender_ = false;
  bool warnedBound_ = false;
};

}  // namespace brivane_frei0r
