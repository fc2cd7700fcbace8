/*
 * Opens the input as one of four kinds of frame reader and serves its pictures by frame number.
 * Each constructor fills in the base class's size and sample type, plus the frame range where the
 * input has one, so these are known before a frame is asked for. A still keeps one decoded image,
 * the backdrop draws its picture on first demand, a sequence holds just the last file it read, and
 * a video passes each request to its decoder.
 */
#include "frames/frame_source.h"

#include <optional>

#include "frames/backdrop.h"
#include "platform/cli_error.h"
#include "frames/frame_pattern.h"
#include "images/image_io.h"
#include "video/video_io.h"

namespace brivane_cli {
namespace {

class ImageFrameSource : public FrameSource {
 public:
  explicit ImageFrameSource(Image image) : image_(std::move(image)) {
    // Read from the member, since the parameter has been moved from by now. frames_ stays empty,
    // which lets a still serve any frame.
    width_ = image_.width;
    height_ = image_.height;
    sampleType_ = image_.type;
  }
  const Image& Frame(int32_t) override { return image_; }

 private:
  Image image_;
};

class SequenceFrameSource : public FrameSource {
 public:
  SequenceFrameSource(FramePattern pattern, const FrameLimit& limit) : pattern_(std::move(pattern)), limit_(limit) {
    const std::vector<int32_t> existing = pattern_.ExistingFrames();
    if (existing.empty()) throw CliError("no files match the input sequence '" + pattern_.text() + "'");
    frames_ = FrameRange{existing.front(), existing.back()};
    // Neighbours must differ by one. Files 1, 2 and 5 stop at i = 2, where 5 is not 2 + 1, and the
    // message names frame 3, the first one missing.
    for (size_t i = 1; i < existing.size(); ++i)
      if (existing[i] != existing[i - 1] + 1)
        throw CliError("input sequence '" + pattern_.text() + "' is missing frame " +
                       std::to_string(existing[i - 1] + 1) + " ('" + pattern_.Format(existing[i - 1] + 1) + "')");
    const std::string firstName = pattern_.Format(existing.front());
    // The header alone gives the size, so the limit is applied before any pixels are decoded.
    const ImageHeader first = ReadImageHeader(firstName);
    CheckFrameSize(limit_, "input frame '" + firstName + "'", first.width, first.height);
    width_ = first.width;
    height_ = first.height;
    // Taken from the first file only. Later files are compared by size, not by type, because
    // FillLayer goes by the type of each image it gets.
    sampleType_ = first.type;
  }

  // Every frame to be rendered is checked before the first render, so that
  // a mismatched file late in the sequence stops the run before it writes.
  void CheckFrames(FrameRange range, const std::atomic<bool>& cancelled) const override {
    // The loop ends at the break below, not in its condition: with range.last at 2147483647,
    // ++frame would overflow before a comparison could stop it. range.first must not be above
    // range.last.
    for (int32_t frame = range.first; !cancelled; ++frame) {
      const std::string name = pattern_.Format(frame);
      const ImageHeader header = ReadImageHeader(name);
      if (header.width != width_ || header.height != height_)
        throw CliError("input frame '" + name + "' is " + std::to_string(header.width) + "x" +
                       std::to_string(header.height) + ", not " + std::to_string(width_) + "x" +
                       std::to_string(height_) + " like the first frame of the sequence");
      if (frame == range.last) break;
    }
  }

  std::unique_ptr<FrameSource> OpenAnotherReader() const override {
    // The copy inherits the size, range and limit already established, so the folder is not listed
    // again. As no frame has been read yet, no picture is copied either.
    return std::make_unique<SequenceFrameSource>(*this);
  }

  // The returned reference holds until a different frame is asked for, which replaces the one
  // picture kept.
  const Image& Frame(int32_t frame) override {
    // current_ is tested too, because currentFrame_ starts at 0, which is also a valid frame
    // number.
    if (!current_ || currentFrame_ != frame) {
      const std::string name = pattern_.Format(frame);
      Image image = ReadImage(name, limit_);
      // Checked again on the decoded picture, since CheckFrames saw only the header and the file
      // may have changed. Throwing before the assignments below keeps current_ and currentFrame_ a
      // matching pair.
      if (image.width != width_ || image.height != height_)
        throw CliError("input frame '" + name + "' does not have the size of the first frame");
      current_ = std::move(image);
      currentFrame_ = frame;
    }
    return *current_;
  }

 private:
  FramePattern pattern_;
  FrameLimit limit_;
  std::optional<Image> current_;
  int32_t currentFrame_ = 0;
};

class VideoFrameSource : public FrameSource {
 public:
  VideoFrameSource(const std::string& path, const FrameLimit& limit)
      : file_(OpenVideoFile(path)), info_(WithinLimit(ProbeVideo(*file_), path, limit)), reader_(*file_, info_) {
    width_ = info_.width;
    height_ = info_.height;
    sampleType_ = info_.deep ? SampleType::kUInt16 : SampleType::kUInt8;
    // Video frames count from 0, so 250 frames give the range 0 to 249.
    frames_ = FrameRange{0, info_.frameCount - 1};
    rate_ = info_.rate;
  }
  const Image& Frame(int32_t frame) override { return reader_.Frame(frame); }

 private:
  // Before the decoder starts: a frame over the limit never reaches it.
  static VideoInfo WithinLimit(VideoInfo info, const std::string& path, const FrameLimit& limit) {
    CheckFrameSize(limit, "input video '" + path + "'", info.width, info.height);
    return info;
  }

  // Members are initialised in the order declared here: the probe needs the open file, and the
  // reader needs both the file and the probe's result. Keep this order.
  std::unique_ptr<InputFile> file_;  // the one file the probe and the decoder read
  VideoInfo info_;
  VideoReader reader_;
};

// The built-in backdrop: a still that draws itself straight into the layer,
// and draws the picture only when asked for it.
class BackdropFrameSource : public FrameSource {
 public:
  BackdropFrameSource(int32_t width, int32_t height) {
    width_ = width;
    height_ = height;
    sampleType_ = SampleType::kUInt8;
  }

  const Image& Frame(int32_t) override {
    if (!picture_) picture_ = DrawBackdrop(width_, height_);
    return *picture_;
  }

  bool DrawLayer(DownsampleFactors factors, PixelWorld& layer) override {
    DrawBackdropLayer(width_, height_, factors, layer);
    return true;
  }

 private:
  std::optional<Image> picture_;
};

}  // namespace

// Only the sequence overrides this. A still is already decoded, the backdrop has no file, and a
// video was probed when it was opened.
void FrameSource::CheckFrames(FrameRange, const std::atomic<bool>&) const {}

std::unique_ptr<FrameSource> OpenFrameSource(const std::optional<std::string>& input, FrameSize backdropSize,
                                             const FrameLimit& limit) {
  if (!input) {
    // The backdrop's size comes from an option, so exceeding the limit exits as a usage error.
    CheckFrameSize(limit, "the backdrop (--size)", backdropSize.width, backdropSize.height, kExitUsage);
    return std::make_unique<BackdropFrameSource>(backdropSize.width, backdropSize.height);
  }
  // An option given with an empty name is an error; only a missing one selects the backdrop.
  if (input->empty()) throw UsageError("--input: the file name is empty");
  if (std::optional<FramePattern> pattern = FramePattern::Find(*input))
    return std::make_unique<SequenceFrameSource>(std::move(*pattern), limit);
  if (IsVideoInputName(*input)) return std::make_unique<VideoFrameSource>(*input, limit);
  return std::make_unique<ImageFrameSource>(ReadImage(*input, limit));
}

}  // namespace brivane_cli
