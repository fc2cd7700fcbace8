// Which file names are videos, by extension. Shared by every build, so that a
// build without video still recognises one and says so instead of trying to
// read it as an image.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iterator>
#include <numeric>

#include "platform/cli_error.h"
#include "platform/utf8_path.h"
#include "video/video_io.h"

namespace brivane_cli {
namespace {

// ffmpeg reads a frame rate into a fraction whose terms are at most this,
// rounding any other: the video would then not play at the render's rate.
constexpr uint64_t kMaxRateTerm = 1001000;
// ffmpeg's MP4 and MOV writers count a video track's time in units of 1/T s,
// T the rate's numerator doubled until it reaches this.
constexpr uint64_t kMinTrackTimeScale = 10000;
// MOV keeps a track's duration in 31 bits, MP4 the time by which a
// reordered H.264 frame is shown late, which spans a few frames: 16 leaves
// room for the most the encoder reorders.
constexpr uint64_t kTrackUnitsLimit = uint64_t{1} << 31;
constexpr uint64_t kReorderedFrames = 16;

std::string RateText(uint64_t numerator, uint64_t denominator) {
  return std::to_string(numerator) + "/" + std::to_string(denominator);
}

}  // namespace

std::string VideoExtensionOf(const std::string& path) {
  std::string extension = Utf8Name(Utf8Path(path).extension());
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

bool IsVideoInputName(const std::string& path) {
  static const char* const kExtensions[] = {".mp4", ".m4v", ".mov", ".webm", ".mkv", ".avi", ".gif",
                                            ".mpg", ".mpeg", ".ts", ".mts", ".m2ts", ".wmv", ".flv",
                                            ".ogv", ".mxf", ".3gp"};
  const std::string extension = VideoExtensionOf(path);
  return std::any_of(std::begin(kExtensions), std::end(kExtensions),
                     [&](const char* known) { return extension == known; });
}

bool IsVideoOutputName(const std::string& path) {
  const std::string extension = VideoExtensionOf(path);
  return extension == ".mp4" || extension == ".webm" || extension == ".mov" || extension == ".gif";
}

bool VideoOutputKeepsAlpha(const std::string& path) {
  const std::string extension = VideoExtensionOf(path);
  return extension == ".webm" || extension == ".mov";
}


void CheckVideoRate(const std::string& path, Rate rate, int64_t frameCount, const std::string& context) {
  const uint64_t divisor = std::gcd(uint64_t{rate.timeScale}, static_cast<uint64_t>(rate.frameDuration));
  const uint64_t frames = rate.timeScale / divisor, seconds = static_cast<uint64_t>(rate.frameDuration) / divisor;
  const std::string given = RateText(rate.timeScale, static_cast<uint64_t>(rate.frameDuration));
  if (frames > kMaxRateTerm || seconds > kMaxRateTerm)
    throw UsageError(context + "the frame rate " + given + " is beyond what the video encoder (ffmpeg) reads: " +
                     "a rate N/M whose lowest terms are at most " + std::to_string(kMaxRateTerm) +
                     ", such as 24, 30000/1001 or 1/60");
  const std::string extension = VideoExtensionOf(path);
  if (extension == ".gif" && frames > kMaxGifFramesPerSecond * seconds)
    throw UsageError(context + "the frame rate " + given + " is too fast for a GIF, which counts time in " +
                     "hundredths of a second: at most " + std::to_string(kMaxGifFramesPerSecond) +
                     " frames a second");
  if (extension != ".mp4" && extension != ".mov") return;
  uint64_t timeScale = frames;
  while (timeScale < kMinTrackTimeScale) timeScale *= 2;
  const uint64_t unitsPerFrame = seconds * (timeScale / frames);
  const std::string units = "its time units of 1/" + std::to_string(timeScale) + " s";
  if (extension == ".mp4" && unitsPerFrame * kReorderedFrames >= kTrackUnitsLimit)
    throw UsageError(context + "the frame rate " + given + " is too slow for an MP4 video, whose H.264 frames " +
                     "may span at most " + std::to_string((kTrackUnitsLimit / kReorderedFrames - 1) / timeScale) +
                     " s at this rate (" + units + "); use a faster rate or .webm");
  const uint64_t maxFrames = (kTrackUnitsLimit - 1) / unitsPerFrame;
  if (extension == ".mov" && static_cast<uint64_t>(frameCount) > maxFrames)
    throw UsageError(context + std::to_string(frameCount) + " frames at the frame rate " + given +
                     " make a MOV video longer than " + units + " can count: " + std::to_string(maxFrames) +
                     " frames at most; use .mp4 or .webm, or a faster rate");
}

}  // namespace brivane_cli
