// PLACEHOLDER until the renderer lands: the render command draws nothing yet.
#include "render/render_snow.h"

int32_t RenderSnow(const RenderJob&) { return 0; }
