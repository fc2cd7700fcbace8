// The built-in backdrop: a snowy village at dusk, drawn in code so that the
// command works without any file. Opaque 8-bit RGBA, the same picture at
// every size (only sampled more finely), and the same bytes on every build.
#pragma once

#include <cstdint>

#include "image.h"

namespace brivane_cli {

Image DrawBackdrop(int32_t width, int32_t height);

}  // namespace brivane_cli
