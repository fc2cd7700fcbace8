/*
 * Decides from the output name where rendered frames go, then takes them there. CheckOutput and
 * OpenFrameSink test the name in the same order: a frame placeholder first, then a video name,
 * then a single image. The opener runs the check itself, so a sink is built only for an output
 * that passed. The two image sinks differ only in the path they give a frame, while the video sink
 * feeds one writer through all commits and closes it in Finish.
 */
#include "frames/frame_sink.h"

#include <filesystem>
#include <vector>

#include "platform/cli_error.h"
#include "frames/frame_pattern.h"
#include "images/image_io.h"
#include "files/pending_file.h"
#include "frames/pixel_convert.h"
#include "platform/utf8_path.h"
#include "video/video_containers.h"
#include "video/video_io.h"

namespace brivane_cli {
namespace {

ImageFormatSupport RequireImageFormat(const std::string& path) {
  const ImageFormatSupport support = ImageOutputSupport(path);
  if (!support.writable) {
    const std::string extension = Utf8Name(Utf8Path(path).extension());
    throw CliError("unsupported output format " + (extension.empty() ? std::string("(no extension)") : "'" + extension + "'") +
                   " for '" + path + "': use an image extension such as .png, .tif, .exr, or a video " +
                   WrittenVideoExtensions(", "));
  }
  return support;
}

// Encodes on the worker; the writer only writes the file durably.
class ImageFileSink : public FrameSink {
 public:
  explicit ImageFileSink(bool keepAlpha) : keepAlpha_(keepAlpha) {}
  void Prepare(int32_t frame, const PixelWorld& world, SinkScratch& scratch,
               std::vector<uint8_t>& bytes) const override {
    ImageFromWorld(world, keepAlpha_, scratch.image);
    // The path only accompanies the encoding here; the file itself is written by Commit, under the
    // same name.
    EncodeImage(PathOf(frame), scratch.image, bytes);
  }
  void Commit(int32_t frame, const std::vector<uint8_t>& bytes) override {
    PendingFile file(PathOf(frame));
    file.WriteAndCommit(bytes.data(), bytes.size());
  }

 protected:
  // Prepare calls this from several workers at once, so an override must not change shared state.
  virtual std::string PathOf(int32_t frame) const = 0;

 private:
  bool keepAlpha_;
};

class ImageSequenceSink : public ImageFileSink {
 public:
  ImageSequenceSink(FramePattern pattern, bool keepAlpha) : ImageFileSink(keepAlpha), pattern_(std::move(pattern)) {}

 private:
  std::string PathOf(int32_t frame) const override { return pattern_.Format(frame); }
  FramePattern pattern_;
};

class SingleImageSink : public ImageFileSink {
 public:
  SingleImageSink(std::string path, bool keepAlpha) : ImageFileSink(keepAlpha), path_(std::move(path)) {}

 private:
  // The frame number is ignored, so a second commit would target the same file; CheckOutput admits
  // a single image only for exactly one frame.
  std::string PathOf(int32_t) const override { return path_; }
  std::string path_;
};

// Converts to the encoder's samples on the worker; the writer only feeds the pipe.
class VideoSink : public FrameSink {
 public:
  VideoSink(const std::string& path, int32_t width, int32_t height, Rate rate) : writer_(path, width, height, rate) {}
  void Prepare(int32_t, const PixelWorld& world, SinkScratch&, std::vector<uint8_t>& bytes) const override {
    // Workers ask keepsAlpha() while the writer may be inside WriteFrame, so the answer has to
    // stay fixed once the writer is built.
    VideoFrameFromWorld(world, writer_.keepsAlpha(), bytes);
  }
  void Commit(int32_t, const std::vector<uint8_t>& bytes) override { writer_.WriteFrame(bytes); }
  void Finish() override { writer_.Finish(); }
  bool WholeAtFinish() const override { return true; }

 private:
  VideoWriter writer_;
};

}  // namespace

void CheckOutput(const std::optional<std::string>& out, FrameRange frames, Rate rate) {
  if (!out) return;
  const std::string& path = *out;
  std::error_code error;
  // With the error_code overload, a path that does not exist counts as "not a folder" instead of
  // throwing.
  if (std::filesystem::is_directory(Utf8Path(path), error))
    throw CliError("output '" + path + "' is a folder; give a file name");
  RequireOutputFolder(path);
  if (std::optional<FramePattern> pattern = FramePattern::Find(path)) {
    // A placeholder settles the matter before the video test: name.%04d.mp4 is judged as an image
    // format, not as a video.
    RequireImageFormat(pattern->Format(frames.first));
    return;
  }
  // Both ends count, so frames 10 to 12 make 3. The sum is 64-bit because the full int32_t range
  // holds 4294967296 frames.
  const int64_t frameCount = int64_t{frames.last} - frames.first + 1;
  if (IsVideoOutputName(path)) return CheckVideoOutput(path, rate, frameCount, "--out '" + path + "': ");
  RequireImageFormat(path);
  if (frameCount != 1)
    throw UsageError("--out '" + path + "' is a single image, but " + std::to_string(frameCount) +
                     " frames are rendered: use a sequence pattern such as name.%04d.png, or a video");
}

std::unique_ptr<FrameSink> OpenFrameSink(const std::optional<std::string>& out, FrameRange frames, int32_t width,
                                         int32_t height, Rate rate) {
  CheckOutput(out, frames, rate);
  if (!out) return nullptr;
  const std::string& path = *out;
  if (std::optional<FramePattern> pattern = FramePattern::Find(path)) {
    // Decided once, from the first frame's name, for the whole sequence. Without alpha the colour
    // is composited over black.
    const bool alpha = ImageOutputSupport(pattern->Format(frames.first)).alpha;
    return std::make_unique<ImageSequenceSink>(std::move(*pattern), alpha);
  }
  if (IsVideoOutputName(path)) return std::make_unique<VideoSink>(path, width, height, rate);
  return std::make_unique<SingleImageSink>(path, ImageOutputSupport(path).alpha);
}

}  // namespace brivane_cli
