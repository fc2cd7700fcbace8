// The render command: draws the snow of one frame into the job's output world.
#pragma once

#include <cstdint>

#include "render/render_job.h"

namespace brivane {

// Picks the 16-bit or the 8-bit driver by bit 0 of the output's worldFlags and
// returns its host code unchanged.
int32_t RenderSnow(const RenderJob& job);

// The two depths' drivers; the same steps, differing only in pixel type.
int32_t RenderSnow16(const RenderJob& job);
int32_t RenderSnow8(const RenderJob& job);

}  // namespace brivane
