// What --skip-existing leaves alone: the frames whose output file is already
// there and whole. Outputs are written under a temporary name and renamed,
// so a file under a frame's name is normally complete; it is still decoded
// in full and its size and depth compared, so that a file cut short (by an
// older version, a full disk, a copy) or left from another render is redone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "brivane_host/pixel_buffer.h"
#include "value_parsing.h"

namespace brivane_cli {

class CompleteFrames {
 public:
  CompleteFrames() = default;  // none: every frame is rendered

  // The frames of `frames` whose file of the sequence `pattern` decodes as a
  // `width` x `height` image of the render's `depth`.
  static CompleteFrames Find(const std::string& pattern, FrameRange frames, int32_t width, int32_t height,
                             brivane_host::Depth depth);

  bool Contains(int32_t frame) const;
  int64_t count() const { return static_cast<int64_t>(frames_.size()); }

 private:
  std::vector<int32_t> frames_;  // ascending
};

}  // namespace brivane_cli
