// The largest frame the command takes on. Every buffer of a run (the decoded
// input, the layer, the output and its conversions) is a frame's size, so
// one bound on the pixel count bounds the memory a run takes. It is checked
// from a file's header, a video's probe or --size, before any pixel is
// allocated.
#pragma once

#include <cstdint>
#include <string>

#include "platform/cli_error.h"

namespace brivane_cli {

// 150 million pixels: a 16K frame (16384x8640 or 15360x8640) fits, with room
// to spare for odd aspect ratios. At 16 bits per channel a run takes at most
// about 60 bytes per pixel, so some 9 GB at this limit.
inline constexpr int32_t kDefaultMaxMegapixels = 150;

struct FrameLimit {
  int32_t maxMegapixels = kDefaultMaxMegapixels;  // millions of pixels
  int64_t MaxPixels() const { return int64_t{maxMegapixels} * 1000000; }
  bool Admits(int64_t width, int64_t height) const { return width * height <= MaxPixels(); }
};

// Throws a CliError with `exitCode` when a width x height frame is over the
// limit. `what` names the frame's origin ("input image 'a.png'", "--size").
void CheckFrameSize(const FrameLimit& limit, const std::string& what, int64_t width, int64_t height,
                    int exitCode = kExitFailure);

}  // namespace brivane_cli
