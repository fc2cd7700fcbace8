// What --skip-existing leaves alone: the frames whose output file is already
// there and whole. Outputs are written under a temporary name and renamed,
// so a file under a frame's name is normally complete; still, a file cut
// short (by an older version, a full disk, a copy) or left from another
// render is redone. A file is compared with what the render would write:
// its header first (size, channels, and the sample type the format keeps of
// the render's depth), so that a file of another size is never decoded, and
// only then decoded in full, without a complaint from its decoder.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "brivane_host/pixel_buffer.h"
#include "values/value_parsing.h"

namespace brivane_cli {

class CompleteFrames {
 public:
  CompleteFrames() = default;  // none: every frame is rendered

  // The frames of `frames` whose file of the sequence `pattern` reads as the
  // file a `width` x `height` render at `depth` writes there. Throws a
  // CliError when a frame's name is a FIFO, a device or the like, which is
  // never read. Stops looking once `cancelled` is raised.
  static CompleteFrames Find(const std::string& pattern, FrameRange frames, int32_t width, int32_t height,
                             brivane_host::Depth depth, const std::atomic<bool>& cancelled);

  bool Contains(int32_t frame) const;
  int64_t count() const { return static_cast<int64_t>(frames_.size()); }

 private:
  std::vector<int32_t> frames_;  // ascending
};

}  // namespace brivane_cli
