// Which program has loaded the filter. frei0r tells a filter nothing about
// its host, but each host we know leaves a library of its own in the
// process's global scope: libmlt in melt, Kdenlive and Shotcut, GStreamer's
// core in gst-launch and its applications, libavfilter in ffmpeg.
#pragma once

#include <cstdint>
#include <string>

namespace brivane_frei0r {

struct HostProgram {
  enum class Kind { kFfmpeg, kMlt, kGstreamer, kUnknown };
  Kind kind = Kind::kUnknown;
  uint32_t avfilterVersion = 0;  // ffmpeg's avfilter_version(): major << 16 | minor << 8 | micro

  // "ffmpeg (libavfilter 8.44.100)", "MLT", "GStreamer", "this program".
  std::string Name() const;
};

// MLT and GStreamer first: a program of theirs may carry libavfilter too,
// while ffmpeg links neither.
HostProgram DetectHostProgram();

// The libavfilter version as "major.minor.micro".
std::string AvfilterVersionText(uint32_t version);

}  // namespace brivane_frei0r
