// Where rendered frames go: nowhere, an image sequence (file n for frame n),
// one image for a single frame, or a video. Every file appears whole or not
// at all; a video that is not finished is removed.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "host/host_abi.h"
#include "value_parsing.h"

namespace brivane_cli {

class FrameSink {
 public:
  virtual ~FrameSink() = default;  // without Finish(), an unfinished video is removed
  virtual void Write(int32_t frame, const PixelWorld& world) = 0;
  virtual void Finish() {}
};

// Checks the output (folder, format, encoder, a single image for a single
// frame) before any frame is rendered; null when `out` is not given.
std::unique_ptr<FrameSink> OpenFrameSink(const std::optional<std::string>& out, FrameRange frames, int32_t width,
                                         int32_t height, Rate rate);

}  // namespace brivane_cli
