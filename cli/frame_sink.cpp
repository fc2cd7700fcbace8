#include "frame_sink.h"

#include <filesystem>
#include <vector>

#include "cli_error.h"
#include "frame_pattern.h"
#include "image_io.h"
#include "pending_file.h"
#include "pixel_convert.h"
#include "utf8_path.h"
#include "video_io.h"

namespace brivane_cli {
namespace {

ImageFormatSupport RequireImageFormat(const std::string& path) {
  const ImageFormatSupport support = ImageOutputSupport(path);
  if (!support.writable) {
    const std::string extension = Utf8Name(Utf8Path(path).extension());
    throw CliError("unsupported output format " + (extension.empty() ? std::string("(no extension)") : "'" + extension + "'") +
                   " for '" + path + "': use an image extension such as .png, .tif, .exr, or a video .mp4, .webm, .mov, .gif");
  }
  return support;
}

void WriteImageFile(const std::string& path, const PixelWorld& world, bool keepAlpha) {
  WriteImage(path, ImageFromWorld(world, keepAlpha));
}

class ImageSequenceSink : public FrameSink {
 public:
  ImageSequenceSink(FramePattern pattern, bool keepAlpha) : pattern_(std::move(pattern)), keepAlpha_(keepAlpha) {}
  void Write(int32_t frame, const PixelWorld& world) override {
    WriteImageFile(pattern_.Format(frame), world, keepAlpha_);
  }

 private:
  FramePattern pattern_;
  bool keepAlpha_;
};

class SingleImageSink : public FrameSink {
 public:
  SingleImageSink(std::string path, bool keepAlpha) : path_(std::move(path)), keepAlpha_(keepAlpha) {}
  void Write(int32_t, const PixelWorld& world) override { WriteImageFile(path_, world, keepAlpha_); }

 private:
  std::string path_;
  bool keepAlpha_;
};

class VideoSink : public FrameSink {
 public:
  VideoSink(const std::string& path, int32_t width, int32_t height, Rate rate) : writer_(path, width, height, rate) {}
  void Write(int32_t, const PixelWorld& world) override {
    VideoFrameFromWorld(world, writer_.keepsAlpha(), bytes_);
    writer_.WriteFrame(bytes_);
  }
  void Finish() override { writer_.Finish(); }

 private:
  VideoWriter writer_;
  std::vector<uint8_t> bytes_;
};

}  // namespace

std::unique_ptr<FrameSink> OpenFrameSink(const std::optional<std::string>& out, FrameRange frames, int32_t width,
                                         int32_t height, Rate rate) {
  if (!out) return nullptr;
  const std::string& path = *out;
  std::error_code error;
  if (std::filesystem::is_directory(Utf8Path(path), error))
    throw CliError("output '" + path + "' is a folder; give a file name");
  RequireOutputFolder(path);
  if (std::optional<FramePattern> pattern = FramePattern::Find(path)) {
    const ImageFormatSupport support = RequireImageFormat(pattern->Format(frames.first));
    return std::make_unique<ImageSequenceSink>(std::move(*pattern), support.alpha);
  }
  if (IsVideoOutputName(path)) return std::make_unique<VideoSink>(path, width, height, rate);
  const ImageFormatSupport support = RequireImageFormat(path);
  if (frames.first != frames.last)
    throw UsageError("--out '" + path + "' is a single image, but " + std::to_string(int64_t{frames.last} - frames.first + 1) +
                     " frames are rendered: use a sequence pattern such as name.%04d.png, or a video");
  return std::make_unique<SingleImageSink>(path, support.alpha);
}

}  // namespace brivane_cli
