// How many bytes apart the rows of a host's frames lie. frei0r asks hosts
// for packed rows, 4 x width bytes, and MLT and GStreamer keep to it; ffmpeg
// 5.1's frei0r wrapper does not: it takes both frames from a frame pool of
// the output link made with an alignment of 16, and such a pool pads the row
// to a multiple of 16 pixels (libavfilter/framepool.c rounds the width up to
// the alignment, then the row's bytes), copying an input whose rows lie
// otherwise into such a frame first. The rule was read in ffmpeg's source and
// measured in ffmpeg 5.1 at widths from 1 to 7680, with -cpuflags 0, sse2 and
// -avx512 alike (it does not follow av_cpu_max_align()). Where the rows cannot
// be known the filter must not draw: a drawing over rows it places wrongly
// shears.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "host_program.h"

namespace brivane_frei0r {

struct RowStrides {
  int64_t in = 0;   // bytes from one row of the input frame to the next
  int64_t out = 0;  // the same in the output frame
};

struct RowLayout {
  std::optional<RowStrides> strides;  // none: not known
  std::string unknownWhy;             // why not, in the words of the line the filter says
  std::string overrideProblem;        // an override that was not understood, and what was taken instead
};

// The rows of `host`'s frames at `width`, or why they cannot be known.
// `alignOverride` is BRIVANE_FREI0R_ROW_ALIGN: N from 1 to 1024 says the
// host starts a row every N pixels, rounded up (1 packed, 16 as ffmpeg 5.1),
// and decides instead of the host's rules; anything else (or null) leaves it
// to them.
RowLayout HostRowLayout(const HostProgram& host, uint32_t width, const char* alignOverride);

}  // namespace brivane_frei0r
