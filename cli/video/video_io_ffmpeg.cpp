// Video through the ffmpeg and ffprobe programs: raw frames over pipes.
// File names are passed as "file:NAME", so that none is ever read as an
// option or as another protocol.
#include <algorithm>
#include <cctype>
#include <map>

#include "platform/cli_error.h"
#include "files/pending_file.h"
#include "platform/process.h"
#include "video/video_containers.h"
#include "video/video_io.h"

namespace brivane_cli {
namespace {

std::string Program(const std::string& name, const std::string& forFile) {
  std::optional<std::string> found = FindOnPath(name);
  if (!found)
    throw CliError(name + " is not installed (not found on PATH); it is needed for the video '" + forFile + "'");
  return *found;
}

std::string FileArgument(const std::string& path) { return "file:" + path; }

// `line` with `name` (as ffmpeg saw it) written as `path` wherever it appears.
std::string Renamed(std::string line, const std::string& name, const std::string& path) {
  for (const std::string& form : {FileArgument(name), name}) {
    for (size_t at = line.find(form); at != std::string::npos; at = line.find(form, at + path.size()))
      line.replace(at, form.size(), path);
  }
  return line;
}

// The child's complaint; an input it read as kPassedFileName named as `input`.
std::string Explain(const ChildProcess& child, const std::string& fallback, const std::string& input = {}) {
  const std::string line = child.LastErrorLine();
  if (line.empty()) return fallback;
  return input.empty() ? line : Renamed(line, kPassedFileName, input);
}

// Sample depth from a pixel-format name: any 9- to 16-bit component count
// (yuv420p10le, rgb48le, p010le, gray16le, ...) means more than 8 bits.
bool IsDeepPixelFormat(const std::string& format) {
  if (format.rfind("nv", 0) == 0) return false;  // nv12, nv16, nv24: 8-bit layouts
  for (size_t i = 0; i < format.size();) {
    if (!std::isdigit(static_cast<unsigned char>(format[i]))) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < format.size() && std::isdigit(static_cast<unsigned char>(format[end]))) ++end;
    const int number = std::stoi(format.substr(i, std::min<size_t>(end - i, 6)));
    if ((number >= 9 && number <= 16) || number == 48 || number == 64) return true;
    i = end;
  }
  return false;
}

bool ParseProbeRate(const std::string& text, Rate& rate) {
  const size_t slash = text.find('/');
  int64_t num = 0, den = 1;
  if (slash == std::string::npos) {
    if (!ParseInteger(text, num)) return false;
  } else if (!ParseInteger(text.substr(0, slash), num) || !ParseInteger(text.substr(slash + 1), den)) {
    return false;
  }
  if (num < 1 || den < 1 || num > UINT32_MAX || den > INT32_MAX) return false;
  rate.timeScale = static_cast<uint32_t>(num);
  rate.frameDuration = static_cast<int32_t>(den);
  return true;
}

}  // namespace

std::unique_ptr<InputFile> OpenVideoFile(const std::string& path) {
  return std::make_unique<InputFile>(path, InputKind::kVideo);
}

VideoInfo ProbeVideo(const InputFile& file) {
  const std::string& path = file.path();
  ChildProcess probe(Program("ffprobe", path),
                     {"-v", "error", "-select_streams", "v:0", "-count_packets", "-show_entries",
                      "stream=width,height,r_frame_rate,avg_frame_rate,pix_fmt,nb_read_packets", "-of",
                      "default=noprint_wrappers=1", FileArgument(kPassedFileName)},
                     {.pipeStdin = false, .pipeStdout = true, .passedFile = file.descriptor()});
  const std::string text = probe.ReadRest();
  if (probe.Wait() != 0)
    throw CliError("cannot read video '" + path + "': " + Explain(probe, "ffprobe failed", path));

  std::map<std::string, std::string> fields;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    const size_t equals = line.find('=');
    if (equals != std::string::npos && !fields.count(line.substr(0, equals)))
      fields[line.substr(0, equals)] = line.substr(equals + 1);
    start = end + 1;
  }
  if (fields.empty()) throw CliError("cannot read video '" + path + "': it has no video stream");

  VideoInfo info;
  int64_t width = 0, height = 0, count = 0;
  if (!ParseInteger(fields["width"], width) || !ParseInteger(fields["height"], height) || width < 1 ||
      height < 1 || width > INT32_MAX || height > INT32_MAX)
    throw CliError("cannot read video '" + path + "': it reports no frame size");
  if (!ParseInteger(fields["nb_read_packets"], count) || count < 1 || count > INT32_MAX)
    throw CliError("cannot read video '" + path + "': it holds no frames");
  if (!ParseProbeRate(fields["r_frame_rate"], info.rate) && !ParseProbeRate(fields["avg_frame_rate"], info.rate))
    throw CliError("cannot read video '" + path + "': it reports no frame rate (give one with --fps)");
  info.width = static_cast<int32_t>(width);
  info.height = static_cast<int32_t>(height);
  info.frameCount = static_cast<int32_t>(count);
  info.deep = IsDeepPixelFormat(fields["pix_fmt"]);
  return info;
}

struct VideoReader::Decoder {
  ChildProcess process;
};

VideoReader::VideoReader(const InputFile& file, const VideoInfo& info) : path_(file.path()), info_(info) {
  decoder_.reset(new Decoder{ChildProcess(
      Program("ffmpeg", path_),
      {"-nostdin", "-v", "error", "-i", FileArgument(kPassedFileName), "-map", "0:v:0", "-fps_mode", "passthrough",
       "-f", "rawvideo", "-pix_fmt", info.deep ? "rgba64le" : "rgba", "pipe:1"},
      {.pipeStdin = false, .pipeStdout = true, .passedFile = file.descriptor()})});
}

VideoReader::~VideoReader() = default;

const Image& VideoReader::Frame(int32_t frame) {
  if (frame == nextFrame_ - 1) return current_;
  if (frame < nextFrame_) throw CliError("internal error: video frames must be read in ascending order");
  const size_t pixels = static_cast<size_t>(info_.width) * static_cast<size_t>(info_.height);
  const size_t frameBytes = pixels * 4 * (info_.deep ? 2 : 1);
  raw_.resize(frameBytes);
  while (nextFrame_ <= frame) {
    if (decoder_->process.ReadFully(raw_.data(), frameBytes) != frameBytes) {
      const int status = decoder_->process.Wait();
      if (status != 0)
        throw CliError("cannot decode video '" + path_ + "': " + Explain(decoder_->process, "ffmpeg failed", path_));
      throw CliError("video '" + path_ + "' ends before frame " + std::to_string(nextFrame_));
    }
    ++nextFrame_;
  }
  if (info_.deep) {
    current_.Allocate(info_.width, info_.height, 4, SampleType::kUInt16);
    for (size_t i = 0; i < current_.u16.size(); ++i)
      current_.u16[i] = static_cast<uint16_t>(raw_[2 * i] | (raw_[2 * i + 1] << 8));
  } else {
    current_.Allocate(info_.width, info_.height, 4, SampleType::kUInt8);
    std::copy(raw_.begin(), raw_.end(), current_.u8.begin());
  }
  return current_;
}

void CheckVideoOutput(const std::string& path, Rate rate, int64_t frameCount, const std::string& context) {
  CheckVideoRate(path, rate, frameCount, context);
  Program("ffmpeg", path);
  RequireOutputFolder(path);
}

struct VideoWriter::Encoder {
  PendingFile file;
  std::unique_ptr<ChildProcess> process;
};

VideoWriter::VideoWriter(const std::string& path, int32_t width, int32_t height, Rate rate)
    : path_(path), keepsAlpha_(VideoOutputKeepsAlpha(path)) {
  const std::string program = Program("ffmpeg", path);
  RequireOutputFolder(path);
  const VideoContainer* container = WrittenVideoContainerOf(path);
  if (container == nullptr)
    throw CliError("unsupported video format '" + VideoExtensionOf(path) + "' for '" + path + "'");
  encoder_.reset(new Encoder{PendingFile(path), nullptr});

  // ffmpeg reports a failed write of the file's end (a full disk) and still
  // exits 0, unless told to stop on errors: -xerror.
  std::vector<std::string> args = {"-nostdin", "-v", "error", "-xerror", "-y", "-f", "rawvideo", "-pix_fmt",
                                   keepsAlpha_ ? "rgba" : "rgb24", "-s",
                                   std::to_string(width) + "x" + std::to_string(height), "-framerate",
                                   std::to_string(rate.timeScale) + "/" + std::to_string(rate.frameDuration),
                                   "-i", "pipe:0"};
  args.insert(args.end(), container->encoderOptions.begin(), container->encoderOptions.end());
  args.push_back(FileArgument(encoder_->file.temporaryPath()));
  encoder_->process = std::make_unique<ChildProcess>(program, args, ChildProcess::Options{.pipeStdin = true});
}

VideoWriter::~VideoWriter() {
  if (encoder_ && encoder_->process) encoder_->process->Kill();
}

// ffmpeg's complaint, with the output's name where it names the temporary
// file: the user never asked for that one.
std::string VideoWriter::EncoderFailure(const std::string& fallback) const {
  return "cannot write video '" + path_ + "': " +
         Renamed(Explain(*encoder_->process, fallback), encoder_->file.temporaryPath(), path_);
}

void VideoWriter::WriteFrame(const std::vector<uint8_t>& bytes) {
  if (!encoder_->process->WriteAll(bytes.data(), bytes.size())) {
    encoder_->process->Wait();
    throw CliError(EncoderFailure("ffmpeg stopped"));
  }
}

void VideoWriter::Finish() {
  if (encoder_->process->Wait() != 0) throw CliError(EncoderFailure("ffmpeg failed"));
  // At this verbosity ffmpeg says nothing unless something went wrong, and
  // some of its write errors (closing the file) never reach its exit code.
  if (!encoder_->process->LastErrorLine().empty()) throw CliError(EncoderFailure(""));
  // ffmpeg has closed the file; it is flushed to disk before it is renamed.
  encoder_->file.Commit();
}

}  // namespace brivane_cli
