// The video containers the command knows, in one table: which it reads,
// which it writes and with what ffmpeg options, whether they keep alpha, and
// how they count time, which bounds the rates they hold. A new format is a
// row here. Every build has the table, so that a build without video still
// knows a video's name and says so instead of reading it as an image.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace brivane_cli {

// How a written container counts time, which bounds what it can hold.
enum class VideoTimeCount {
  kUnbounded,       // nothing the command must check (WebM; the containers only read)
  kHundredths,      // a frame's delay in hundredths of a second (GIF)
  kReorderedSpan,   // track time units; a reordered H.264 frame shown late spans a few frames in 31 bits (MP4)
  kTrackDuration,   // track time units; the whole track's duration in 31 bits (MOV)
};

struct VideoContainer {
  std::string_view extension;  // lower case, with its dot
  bool written = false;        // the command writes it; every container in the table is read
  bool keepsAlpha = false;     // written with its alpha channel, from RGBA frames (else RGB)
  VideoTimeCount timeCount = VideoTimeCount::kUnbounded;
  // ffmpeg's output options, between the raw input and the output file:
  // filters, codec and its settings, pixel format, muxer.
  std::span<const char* const> encoderOptions;
};

// The container of a lower-case extension with its dot (".mp4"); null when
// none has it.
const VideoContainer* FindVideoContainer(std::string_view extension);
// The container written under `path`'s extension (any case); null when the
// command writes none there.
const VideoContainer* WrittenVideoContainerOf(const std::string& path);

// The extensions of the containers written, in the table's order, each after
// `separator` but the first: ".mp4 .webm .mov .gif".
std::string WrittenVideoExtensions(std::string_view separator);

}  // namespace brivane_cli
