#include "complete_frames.h"

#include <algorithm>

#include "cli_error.h"
#include "frame_pattern.h"
#include "image_io.h"

namespace brivane_cli {
namespace {

bool IsWholeFrame(const std::string& path, int32_t width, int32_t height, brivane_host::Depth depth) {
  try {
    const Image image = ReadImage(path);
    // 16-bit renders may be stored as floats (OpenEXR); 8-bit ones never are.
    const bool depthMatches = (image.type == SampleType::kUInt8) == (depth == brivane_host::Depth::k8);
    return image.width == width && image.height == height && depthMatches;
  } catch (const CliError&) {
    return false;  // unreadable: rendered again, and replaced whole
  }
}

}  // namespace

CompleteFrames CompleteFrames::Find(const std::string& pattern, FrameRange frames, int32_t width, int32_t height,
                                    brivane_host::Depth depth) {
  const std::optional<FramePattern> sequence = FramePattern::Find(pattern);
  CompleteFrames complete;
  if (!sequence) return complete;
  // One listing of the folder rather than a look-up per frame: a range may
  // be far longer than the files on disk.
  for (const int32_t frame : sequence->ExistingFrames())
    if (frame >= frames.first && frame <= frames.last && IsWholeFrame(sequence->Format(frame), width, height, depth))
      complete.frames_.push_back(frame);
  return complete;
}

bool CompleteFrames::Contains(int32_t frame) const {
  return std::binary_search(frames_.begin(), frames_.end(), frame);
}

}  // namespace brivane_cli
