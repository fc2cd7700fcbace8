#include "farm/complete_frames.h"

#include <algorithm>

#include "platform/cli_error.h"
#include "frames/frame_pattern.h"
#include "images/image_io.h"
#include "files/input_file.h"
#include "frames/pixel_convert.h"

namespace brivane_cli {
namespace {

// The header of the files the render writes under `path`'s format: a small
// frame made as the render makes its frames, encoded and looked at.
ImageHeader WrittenHeader(const std::string& path, int32_t width, int32_t height, brivane_host::Depth depth) {
  const brivane_host::PixelBuffer frame(16, 16, depth);
  ImageHeader header = WrittenImageHeader(path, ImageFromWorld(frame.world(), ImageOutputSupport(path).alpha));
  header.width = width;
  header.height = height;
  return header;
}

bool SameHeader(const ImageHeader& a, const ImageHeader& b) {
  return a.width == b.width && a.height == b.height && a.channels == b.channels && a.type == b.type &&
         a.bitsPerSample == b.bitsPerSample;
}

bool IsWholeFrame(int32_t frame, const std::string& path, const ImageHeader& written) {
  try {
    if (!SameHeader(ReadImageHeader(path), written)) return false;
    ReadImage(path);
    return true;
  } catch (const NotAFileError& error) {
    throw CliError("--skip-existing cannot check frame " + std::to_string(frame) + ": '" + path + "' is " +
                   error.standing());
  } catch (const CliError&) {
    return false;  // unreadable or cut short: rendered again, and replaced whole
  }
}

}  // namespace

CompleteFrames CompleteFrames::Find(const std::string& pattern, FrameRange frames, int32_t width, int32_t height,
                                    brivane_host::Depth depth, const std::atomic<bool>& cancelled) {
  const std::optional<FramePattern> sequence = FramePattern::Find(pattern);
  CompleteFrames complete;
  if (!sequence) return complete;
  // One listing of the folder rather than a look-up per frame: a range may
  // be far longer than the files on disk.
  const std::vector<int32_t> existing = sequence->ExistingFrames();
  if (existing.empty()) return complete;
  const ImageHeader written = WrittenHeader(sequence->Format(frames.first), width, height, depth);
  for (const int32_t frame : existing) {
    if (cancelled) break;
    if (frame >= frames.first && frame <= frames.last && IsWholeFrame(frame, sequence->Format(frame), written))
      complete.frames_.push_back(frame);
  }
  return complete;
}

bool CompleteFrames::Contains(int32_t frame) const {
  return std::binary_search(frames_.begin(), frames_.end(), frame);
}

}  // namespace brivane_cli
