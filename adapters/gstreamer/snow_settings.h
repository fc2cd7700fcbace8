// The element's property values, one per entry of SnowProperties(): set and
// read from any application thread, copied whole by the streaming thread
// once a frame, so a frame never sees half of a change.
#pragma once

#include <mutex>
#include <vector>

namespace brivane_gst {

class SnowSettings {
 public:
  // Every property at its default.
  SnowSettings();

  // `index` is an entry of SnowProperties(); others are ignored (0 read).
  void Set(size_t index, double value);
  double Get(size_t index) const;

  // Every value at one moment.
  std::vector<double> Snapshot() const;
  // The same into `values`, keeping its buffer from frame to frame.
  void Snapshot(std::vector<double>& values) const;

 private:
  mutable std::mutex mutex_;
  std::vector<double> values_;
};

}  // namespace brivane_gst
