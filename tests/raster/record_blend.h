// A blend operator for rasteriser tests that records each call in the
// destination pixel instead of compositing: alpha takes the flake weight, red
// counts the calls, green and blue take the flake's colour channels.
#pragma once

#include "raster/pixel.h"

namespace brivane {

template <class Pixel>
void RecordWeight(const Pixel* top, const Pixel* bottom, Pixel* output) {
  Pixel recorded = *bottom;
  recorded.alpha = top->alpha;
  recorded.red = static_cast<decltype(recorded.red)>(recorded.red + 1);
  recorded.green = top->green;
  recorded.blue = top->blue;
  *output = recorded;
}

template <class Pixel>
struct RecordWeightOp {
  void operator()(const Pixel* top, const Pixel* bottom, Pixel* output) const {
    RecordWeight(top, bottom, output);
  }
};

}  // namespace brivane
