#include "raster/blend.h"

namespace brivane {

void BlendOver16(const Pixel16* top, const Pixel16* bottom, Pixel16* output) {
  BlendOver16Inline(top, bottom, output);
}

void BlendBehind16(const Pixel16* a, const Pixel16* b, Pixel16* output) {
  BlendBehind16Inline(a, b, output);
}

void BlendOver8(const Pixel8* top, const Pixel8* bottom, Pixel8* output) {
  BlendOver8Inline(top, bottom, output);
}

void BlendBehind8(const Pixel8* a, const Pixel8* b, Pixel8* output) {
  BlendBehind8Inline(a, b, output);
}

}  // namespace brivane
