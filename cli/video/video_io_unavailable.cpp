// Video for builds without an encoder program to start (the Windows build):
// video file names are still recognised, so that asking for one gives one
// clear line instead of an attempt to read it as an image.
#include "platform/cli_error.h"
#include "video/video_io.h"

namespace brivane_cli {
namespace {

[[noreturn]] void Unsupported(const std::string& path) {
  throw CliError("video files are not supported by this build of brivane: '" + path +
                 "' (use an image or an image sequence)");
}

}  // namespace

std::unique_ptr<InputFile> OpenVideoFile(const std::string& path) { Unsupported(path); }

VideoInfo ProbeVideo(const InputFile& file) { Unsupported(file.path()); }

void CheckVideoOutput(const std::string& path, Rate, int64_t, const std::string&) { Unsupported(path); }

struct VideoReader::Decoder {};

VideoReader::VideoReader(const InputFile& file, const VideoInfo& info) : path_(file.path()), info_(info) {
  Unsupported(path_);
}

VideoReader::~VideoReader() = default;

const Image& VideoReader::Frame(int32_t) { Unsupported(path_); }

struct VideoWriter::Encoder {};

VideoWriter::VideoWriter(const std::string& path, int32_t, int32_t, Rate) : path_(path) {
  Unsupported(path);
}

VideoWriter::~VideoWriter() = default;

void VideoWriter::WriteFrame(const std::vector<uint8_t>&) { Unsupported(path_); }

void VideoWriter::Finish() { Unsupported(path_); }

}  // namespace brivane_cli
