// The built-in backdrop as a frame source: a still that draws itself
// straight into the layer, and draws the picture only when asked for it.
#pragma once

#include <cstdint>
#include <memory>

#include "frames/frame_source.h"

namespace brivane_cli {

std::unique_ptr<FrameSource> OpenBackdrop(int32_t width, int32_t height);

}  // namespace brivane_cli
