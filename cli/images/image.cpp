#include "images/image.h"

namespace brivane_cli {

void Image::Allocate(int32_t w, int32_t h, int c, SampleType t) {
  width = w;
  height = h;
  channels = c;
  type = t;
  u8.clear();
  u16.clear();
  f32.clear();
  switch (t) {
    case SampleType::kUInt8: u8.assign(SampleCount(), 0); break;
    case SampleType::kUInt16: u16.assign(SampleCount(), 0); break;
    case SampleType::kFloat: f32.assign(SampleCount(), 0.0f); break;
  }
}

}  // namespace brivane_cli
