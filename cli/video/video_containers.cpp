#include "video/video_containers.h"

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

// yuv420p needs even sides: odd sizes get one black column or row.
constexpr const char* kEvenSides = "pad=ceil(iw/2)*2:ceil(ih/2)*2";

constexpr const char* const kMp4Options[] = {"-vf", kEvenSides, "-c:v", "libx264", "-preset", "medium", "-crf", "18",
                                             "-pix_fmt", "yuv420p", "-movflags", "+faststart", "-f", "mp4"};
constexpr const char* const kWebmOptions[] = {"-vf", kEvenSides, "-c:v", "libvpx-vp9", "-pix_fmt", "yuva420p", "-crf",
                                              "30", "-b:v", "0", "-row-mt", "1", "-deadline", "good", "-cpu-used",
                                              "4", "-f", "webm"};
constexpr const char* const kMovOptions[] = {"-c:v", "prores_ks", "-profile:v", "4444", "-pix_fmt", "yuva444p10le",
                                             "-f", "mov"};
constexpr const char* const kGifOptions[] = {"-vf", "split[a][b];[a]palettegen[p];[b][p]paletteuse", "-f", "gif"};

constexpr VideoContainer kContainers[] = {
    {".mp4", true, false, VideoTimeCount::kReorderedSpan, kMp4Options},
    {".webm", true, true, VideoTimeCount::kUnbounded, kWebmOptions},
    {".mov", true, true, VideoTimeCount::kTrackDuration, kMovOptions},
    {".gif", true, false, VideoTimeCount::kHundredths, kGifOptions},
    // Read only: whatever ffmpeg decodes of them.
    {".m4v"}, {".mkv"}, {".avi"}, {".mpg"}, {".mpeg"}, {".ts"}, {".mts"}, {".m2ts"}, {".wmv"}, {".flv"},
    {".ogv"}, {".mxf"}, {".3gp"},
};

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

const VideoContainer* FindVideoContainer(std::string_view extension) {
  const auto found = std::find_if(std::begin(kContainers), std::end(kContainers),
                                  [&](const VideoContainer& container) { return container.extension == extension; });
  return found == std::end(kContainers) ? nullptr : &*found;
}

std::string WrittenVideoExtensions(std::string_view separator) {
  std::string text;
  for (const VideoContainer& container : kContainers) {
    if (!container.written) continue;
    if (!text.empty()) text += separator;
    text += container.extension;
  }
  return text;
}

std::string VideoExtensionOf(const std::string& path) {
  std::string extension = Utf8Name(Utf8Path(path).extension());
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

const VideoContainer* WrittenVideoContainerOf(const std::string& path) {
  const VideoContainer* container = FindVideoContainer(VideoExtensionOf(path));
  return container != nullptr && container->written ? container : nullptr;
}

bool IsVideoInputName(const std::string& path) { return FindVideoContainer(VideoExtensionOf(path)) != nullptr; }

bool IsVideoOutputName(const std::string& path) { return WrittenVideoContainerOf(path) != nullptr; }

bool VideoOutputKeepsAlpha(const std::string& path) {
  const VideoContainer* container = WrittenVideoContainerOf(path);
  return container != nullptr && container->keepsAlpha;
}

void CheckVideoRate(const std::string& path, Rate rate, int64_t frameCount, const std::string& context) {
  const uint64_t divisor = std::gcd(uint64_t{rate.timeScale}, static_cast<uint64_t>(rate.frameDuration));
  const uint64_t frames = rate.timeScale / divisor, seconds = static_cast<uint64_t>(rate.frameDuration) / divisor;
  const std::string given = RateText(rate.timeScale, static_cast<uint64_t>(rate.frameDuration));
  if (frames > kMaxRateTerm || seconds > kMaxRateTerm)
    throw UsageError(context + "the frame rate " + given + " is beyond what the video encoder (ffmpeg) reads: " +
                     "a rate N/M whose lowest terms are at most " + std::to_string(kMaxRateTerm) +
                     ", such as 24, 30000/1001 or 1/60");
  const VideoContainer* container = WrittenVideoContainerOf(path);
  const VideoTimeCount count = container != nullptr ? container->timeCount : VideoTimeCount::kUnbounded;
  if (count == VideoTimeCount::kHundredths && frames > kMaxGifFramesPerSecond * seconds)
    throw UsageError(context + "the frame rate " + given + " is too fast for a GIF, which counts time in " +
                     "hundredths of a second: at most " + std::to_string(kMaxGifFramesPerSecond) +
                     " frames a second");
  if (count != VideoTimeCount::kReorderedSpan && count != VideoTimeCount::kTrackDuration) return;
  uint64_t timeScale = frames;
  while (timeScale < kMinTrackTimeScale) timeScale *= 2;
  const uint64_t unitsPerFrame = seconds * (timeScale / frames);
  const std::string units = "its time units of 1/" + std::to_string(timeScale) + " s";
  if (count == VideoTimeCount::kReorderedSpan && unitsPerFrame * kReorderedFrames >= kTrackUnitsLimit)
    throw UsageError(context + "the frame rate " + given + " is too slow for an MP4 video, whose H.264 frames " +
                     "may span at most " + std::to_string((kTrackUnitsLimit / kReorderedFrames - 1) / timeScale) +
                     " s at this rate (" + units + "); use a faster rate or .webm");
  const uint64_t maxFrames = (kTrackUnitsLimit - 1) / unitsPerFrame;
  if (count == VideoTimeCount::kTrackDuration && static_cast<uint64_t>(frameCount) > maxFrames)
    throw UsageError(context + std::to_string(frameCount) + " frames at the frame rate " + given +
                     " make a MOV video longer than " + units + " can count: " + std::to_string(maxFrames) +
                     " frames at most; use .mp4 or .webm, or a faster rate");
}

}  // namespace brivane_cli
