#include "host_stride.h"

#include <charconv>
#include <cstring>


namespace brivane_frei0r {

namespace {

constexpr int64_t kBytesPerPixel = 4;
constexpr uint64_t kLargestOverride = 1024;

// The libavfilter versions whose frei0r rows were verified, each with the
// multiple of pixels its rows are padded to.
struct FfmpegRowRule {
  uint32_t major;
  uint32_t minor;
  uint32_t rowPixels;
};
constexpr FfmpegRowRule kFfmpegRowRules[] = {
    {8, 44, 16},  // ffmpeg 5.1.x
};

// Every frame pool ffmpeg has used rounds a row up to at most 64 pixels, so
// a width that is a multiple of 64 is packed in any version.
constexpr uint32_t kAnyFfmpegPackedMultiple = 64;

RowStrides PaddedTo(uint32_t width, uint64_t rowPixels) {
  const int64_t pixels = static_cast<int64_t>((width + rowPixels - 1) / rowPixels * rowPixels);
  return {pixels * kBytesPerPixel, pixels * kBytesPerPixel};
}

// N from 1 to 1024, digits only.
std::optional<uint64_t> ParseOverride(const char* text) {
  const char* end = text + std::strlen(text);
  uint64_t value = 0;
  const auto [stop, error] = std::from_chars(text, end, value);
  if (error != std::errc() || stop != end || value == 0 || value > kLargestOverride) return std::nullopt;
  return value;
}

RowLayout FfmpegRows(uint32_t version, uint32_t width) {
  RowLayout layout;
  for (const FfmpegRowRule& rule : kFfmpegRowRules) {
    if (version >> 16 == rule.major && ((version >> 8) & 0xFF) == rule.minor) {
      layout.strides = PaddedTo(width, rule.rowPixels);
      return layout;
    }
  }
  if (width % kAnyFfmpegPackedMultiple == 0) {
    layout.strides = PaddedTo(width, 1);
    return layout;
  }
  std::string known;
  for (const FfmpegRowRule& rule : kFfmpegRowRules) {
    known += (known.empty() ? "" : ", ") + std::to_string(rule.major) + "." + std::to_string(rule.minor);
  }
  layout.unknownWhy = "ffmpeg's libavfilter " + AvfilterVersionText(version) +
                      " is not a version whose frame rows this filter knows (it knows " + known +
                      ", ffmpeg 5.1), and at a width of " + std::to_string(width) +
                      ", not a multiple of 64, ffmpeg may pad them";
  return layout;
}

}  // namespace

RowLayout HostRowLayout(const HostProgram& host, uint32_t width, const char* alignOverride) {
  std::string overrideProblem;
  if (alignOverride != nullptr && alignOverride[0] != '\0') {
    if (const std::optional<uint64_t> rowPixels = ParseOverride(alignOverride)) {
      RowLayout layout;
      layout.strides = PaddedTo(width, *rowPixels);
      return layout;
    }
    overrideProblem = std::string("BRIVANE_FREI0R_ROW_ALIGN=") + alignOverride +
                      " is not a number of pixels from 1 to 1024; following " + host.Name() + "'s rows";
  }
  RowLayout layout;
  switch (host.kind) {
    case HostProgram::Kind::kMlt:
    case HostProgram::Kind::kGstreamer:
      layout.strides = PaddedTo(width, 1);
      break;
    case HostProgram::Kind::kFfmpeg:
      layout = FfmpegRows(host.avfilterVersion, width);
      break;
    case HostProgram::Kind::kUnknown:
      layout.unknownWhy =
          "this program is not ffmpeg, MLT or GStreamer, so the filter cannot know how far apart the rows of its "
          "frames lie";
      break;
  }
  layout.overrideProblem = std::move(overrideProblem);
  return layout;
}

}  // namespace brivane_frei0r
