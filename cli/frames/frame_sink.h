// Where rendered frames go: nowhere, an image sequence (file n for frame n),
// one image for a single frame, or a video. Every file appears whole or not
// at all; a video that is not finished is removed.
//
// A frame goes out in two steps, so that the costly one runs on the worker
// that rendered the frame, several at once: Prepare turns the frame into the
// bytes that go out (an encoded image file, or a video frame's samples);
// Commit, called by the one writer in frame order, puts them in place (a
// durable file write, or the pipe to the video encoder).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "abi/host_abi.h"
#include "images/image.h"
#include "values/value_parsing.h"

namespace brivane_cli {

// What one worker keeps from frame to frame to prepare its frames.
struct SinkScratch {
  Image image;  // the frame as file samples, before encoding
};

class FrameSink {
 public:
  virtual ~FrameSink() = default;  // without Finish(), an unfinished video is removed
  // Thread-safe: workers call it at once, each with scratch and bytes of its
  // own. `bytes` keeps its buffer from one frame to the next. Throws a
  // CliError naming the frame's file when it cannot be encoded.
  virtual void Prepare(int32_t frame, const PixelWorld& world, SinkScratch& scratch,
                       std::vector<uint8_t>& bytes) const = 0;
  // The writer, in frame order, with what Prepare made of `frame`.
  virtual void Commit(int32_t frame, const std::vector<uint8_t>& bytes) = 0;
  virtual void Finish() {}
  // Whether a committed frame is on the disk only once Finish() succeeds (a
  // video), rather than at once (an image file).
  virtual bool WholeAtFinish() const { return false; }
};

// Throws a CliError unless `out` (when given) can take `frames`: not a
// folder, its folder there, a format that can be written, a single image
// for a single frame, a video's encoder and rate. Creates and starts nothing.
void CheckOutput(const std::optional<std::string>& out, FrameRange frames, Rate rate);

// Checks the output (CheckOutput) before any frame is rendered and opens
// it; null when `out` is not given.
std::unique_ptr<FrameSink> OpenFrameSink(const std::optional<std::string>& out, FrameRange frames, int32_t width,
                                         int32_t height, Rate rate);

}  // namespace brivane_cli
