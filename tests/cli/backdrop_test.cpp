// The backdrop drawn straight into a layer is the picture the layer would
// get from the drawn image through FillLayer, at every depth, decimation and
// row layout.
#include <gtest/gtest.h>

#include <string>

#include "frames/backdrop.h"
#include "brivane_host/pixel_buffer.h"
#include "frames/pixel_convert.h"

namespace brivane_cli {
namespace {

using brivane_host::Depth;
using brivane_host::PixelBuffer;

TEST(BackdropTest, DrawnIntoTheLayerAsTheImageConvertsToIt) {
  const struct {
    int32_t width, height;
    DownsampleFactors factors;
    Depth depth;
    int32_t padding;
    bool bottomUp;
  } kCases[] = {
      {1, 1, {1, 1}, Depth::k8, 0, false},       {7, 3, {1, 1}, Depth::k16, 0, false},
      {640, 360, {1, 1}, Depth::k8, 0, false},   {640, 360, {1, 1}, Depth::k16, 12, true},
      {1920, 1080, {1, 1}, Depth::k8, 0, false}, {1001, 703, {3, 2}, Depth::k16, 0, false},
      {333, 1999, {1, 4}, Depth::k8, 4, true},   {2000, 2, {5, 5}, Depth::k16, 0, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " /" + std::to_string(c.factors.x) +
                 "," + std::to_string(c.factors.y) + (c.depth == Depth::k16 ? " 16-bit" : " 8-bit") +
                 (c.bottomUp ? " bottom-up" : ""));
    const int32_t layerWidth = DownsampledSide(c.width, c.factors.x);
    const int32_t layerHeight = DownsampledSide(c.height, c.factors.y);
    PixelBuffer converted(layerWidth, layerHeight, c.depth);
    FillLayer(DrawBackdrop(c.width, c.height), c.factors, converted.world());
    PixelBuffer drawn(layerWidth, layerHeight, c.depth, c.padding, c.bottomUp);
    DrawBackdropLayer(c.width, c.height, c.factors, drawn.world());
    EXPECT_TRUE(drawn.SamePixels(converted));
    EXPECT_TRUE(drawn.PaddingIntact());
  }
}

}  // namespace
}  // namespace brivane_cli
