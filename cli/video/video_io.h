// Video files: probing, decoding to frames and encoding from frames, by an
// external encoder program. Every failure is a CliError naming the file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "images/image.h"
#include "files/input_file.h"
#include "values/value_parsing.h"

namespace brivane_cli {

// A file name's extension, lower-cased, with its dot (".mp4").
std::string VideoExtensionOf(const std::string& path);
// Whether a file name's extension is one of the video containers we read
// (the table: video_containers.h).
bool IsVideoInputName(const std::string& path);
// Whether it is one we write: .mp4, .webm, .mov, .gif.
bool IsVideoOutputName(const std::string& path);
// Whether the output container keeps an alpha channel (.webm, .mov).
bool VideoOutputKeepsAlpha(const std::string& path);

// The fastest GIF: it counts time in hundredths of a second.
inline constexpr uint32_t kMaxGifFramesPerSecond = 100;

// Throws a usage CliError, starting with `context`, unless the encoder takes
// `frameCount` frames of the video `path` at `rate`: the rate in lowest
// terms within what ffmpeg reads exactly, and within what the container
// counts (a GIF's hundredths, MP4 and MOV time units). ffmpeg itself would
// refuse only once every frame had been rendered.
void CheckVideoRate(const std::string& path, Rate rate, int64_t frameCount, const std::string& context);

// Throws a CliError unless a video can be written to `path`: the encoder is
// installed, takes the rate (CheckVideoRate) and the folder exists. Starts
// nothing.
void CheckVideoOutput(const std::string& path, Rate rate, int64_t frameCount, const std::string& context);

struct VideoInfo {
  int32_t width = 0;
  int32_t height = 0;
  Rate rate;
  int32_t frameCount = 0;
  bool deep = false;  // more than 8 bits per sample: decoded as 16-bit
};

// The video input `path`, open (see input_file.h) for ProbeVideo and
// VideoReader, which hand that very file to the decoder program.
std::unique_ptr<InputFile> OpenVideoFile(const std::string& path);

VideoInfo ProbeVideo(const InputFile& file);

// Decodes frames in order. Frame(n) may be asked for ascending n only.
class VideoReader {
 public:
  VideoReader(const InputFile& file, const VideoInfo& info);
  ~VideoReader();
  const Image& Frame(int32_t frame);

 private:
  struct Decoder;
  std::string path_;
  VideoInfo info_;
  std::unique_ptr<Decoder> decoder_;
  int32_t nextFrame_ = 0;  // the frame the decoder will deliver next
  Image current_;
  std::vector<uint8_t> raw_;
};

// Encodes 8-bit frames (RGBA when the container keeps alpha, else RGB) into
// `path`, which appears only when Finish() succeeds.
class VideoWriter {
 public:
  VideoWriter(const std::string& path, int32_t width, int32_t height, Rate rate);
  ~VideoWriter();  // without Finish(), the encoder is stopped and nothing is left
  bool keepsAlpha() const { return keepsAlpha_; }
  void WriteFrame(const std::vector<uint8_t>& bytes);
  void Finish();

 private:
  std::string EncoderFailure(const std::string& fallback) const;

  struct Encoder;
  std::string path_;
  bool keepsAlpha_ = false;
  std::unique_ptr<Encoder> encoder_;
};

}  // namespace brivane_cli
