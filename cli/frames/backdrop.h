// The built-in backdrop: a snowy village at dusk, drawn in code so that the
// command works without any file. Opaque 8-bit RGBA, the same picture at
// every size (only sampled more finely), and the same bytes on every build.
#pragma once

#include <cstdint>

#include "abi/host_abi.h"
#include "images/image.h"
#include "values/value_parsing.h"

namespace brivane_cli {

Image DrawBackdrop(int32_t width, int32_t height);

// The same picture straight into `layer`, as FillLayer would convert it
// (same sides after `factors`, either depth), with no picture in between.
void DrawBackdropLayer(int32_t width, int32_t height, DownsampleFactors factors, PixelWorld& layer);

}  // namespace brivane_cli
