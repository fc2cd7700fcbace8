// Where the frames under the snow come from: a still image used for every
// frame, an image sequence (frame n from file n), a video, or the built-in
// backdrop. All frames of one source share one size.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "values/frame_limit.h"
#include "abi/host_abi.h"
#include "images/image.h"
#include "values/value_parsing.h"

namespace brivane_cli {

class FrameSource {
 public:
  virtual ~FrameSource() = default;

  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  // 8-bit sources render at depth 8 unless told otherwise, all others at 16.
  SampleType sampleType() const { return sampleType_; }
  // The frames the source holds; none for a still or the backdrop, which
  // serve any frame.
  const std::optional<FrameRange>& frames() const { return frames_; }
  // The source's own frame rate (a video's).
  const std::optional<Rate>& rate() const { return rate_; }

  // Throws a CliError when a frame of `range` (within frames()) cannot be
  // served; called once before the first render. Stops looking once
  // `cancelled` is raised: the render then stops before its first frame.
  virtual void CheckFrames(FrameRange range, const std::atomic<bool>& cancelled) const;

  // The picture of frame `frame`; frames are asked for in ascending order.
  virtual const Image& Frame(int32_t frame) = 0;

  // A still that can draw itself straight into the layer (sides after
  // `factors`, either depth) draws it and says true: the layer is then what
  // FillLayer would make of Frame(), without the picture in between.
  virtual bool DrawLayer(DownsampleFactors, PixelWorld&) { return false; }

  // Another reader of the same input, for another thread that asks for its
  // own frames in ascending order; null when the input has one reader only
  // (a video, decoded in one pass). Called before any frame is read.
  virtual std::unique_ptr<FrameSource> OpenAnotherReader() const { return nullptr; }

 protected:
  int32_t width_ = 0;
  int32_t height_ = 0;
  SampleType sampleType_ = SampleType::kUInt8;
  std::optional<FrameRange> frames_;
  std::optional<Rate> rate_;
};

// The source `input` names (nullopt: the backdrop at `backdropSize`).
// Checks up front everything that can be checked without decoding every
// frame: the file or files exist, a sequence has no gaps and one size, and
// the frame size (from the header, the video's probe or `backdropSize`) is
// within `limit`, before any pixel is allocated.
std::unique_ptr<FrameSource> OpenFrameSource(const std::optional<std::string>& input, FrameSize backdropSize,
                                             const FrameLimit& limit);

}  // namespace brivane_cli
