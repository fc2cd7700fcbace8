// A small owned pixel buffer for the raster tests, with optional row padding
// and bottom-up row order (negative rowBytes), exposed as a host PixelWorld.
// Storage is sized exactly, so the address sanitizer catches any write past it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "abi/host_abi.h"
#include "raster/pixel.h"

namespace brivane {

enum class RowOrder { kTopDown, kBottomUp };

template <class Pixel>
class PixelBuffer {
 public:
  PixelBuffer(int32_t width, int32_t height, int32_t padPixels = 0,
              RowOrder order = RowOrder::kTopDown, Pixel fill = Pixel{})
      : width_(width),
        height_(height),
        stride_(width + padPixels),
        order_(order),
        storage_(static_cast<size_t>(stride_) * static_cast<size_t>(height), fill) {
    // Padding carries a marker that no operator in these tests would write.
    for (int32_t y = 0; y < height_; ++y) {
      for (int32_t x = width_; x < stride_; ++x) storage_[Index(x, y)] = PaddingMarker();
    }
  }

  PixelWorld World() {
    PixelWorld world{};
    world.worldFlags = sizeof(Pixel) == 8 ? kWorldFlagDeep : 0;
    world.width = width_;
    world.height = height_;
    const int64_t rowBytes = static_cast<int64_t>(stride_) * static_cast<int64_t>(sizeof(Pixel));
    if (storage_.empty()) {
      world.data = nullptr;
      world.rowBytes = rowBytes;
    } else if (order_ == RowOrder::kTopDown) {
      world.data = storage_.data();
      world.rowBytes = rowBytes;
    } else {
      world.data = storage_.data() + static_cast<size_t>(height_ - 1) * stride_;
      world.rowBytes = -rowBytes;
    }
    return world;
  }

  // Pixel (x, y) as the host sees it: row y of the world, whatever the order.
  Pixel& At(int32_t x, int32_t y) { return storage_[Index(x, y)]; }
  const Pixel& At(int32_t x, int32_t y) const { return storage_[Index(x, y)]; }

  int32_t width() const { return width_; }
  int32_t height() const { return height_; }

  bool PaddingUntouched() const {
    const Pixel marker = PaddingMarker();
    for (int32_t y = 0; y < height_; ++y) {
      for (int32_t x = width_; x < stride_; ++x) {
        if (std::memcmp(&storage_[Index(x, y)], &marker, sizeof(Pixel)) != 0) return false;
      }
    }
    return true;
  }

  // Same pixels, row by row in world order (padding excluded).
  bool SamePixelsAs(const PixelBuffer& other) const {
    if (other.width_ != width_ || other.height_ != height_) return false;
    for (int32_t y = 0; y < height_; ++y) {
      if (std::memcmp(&At(0, y), &other.At(0, y), sizeof(Pixel) * static_cast<size_t>(width_)) != 0) {
        return false;
      }
    }
    return true;
  }

 private:
  static Pixel PaddingMarker() {
    Pixel marker;
    std::memset(&marker, 0xA5, sizeof marker);
    return marker;
  }

  size_t Index(int32_t x, int32_t y) const {
    const int32_t storedRow = order_ == RowOrder::kTopDown ? y : height_ - 1 - y;
    return static_cast<size_t>(storedRow) * static_cast<size_t>(stride_) + static_cast<size_t>(x);
  }

  int32_t width_;
  int32_t height_;
  int32_t stride_;
  RowOrder order_;
  std::vector<Pixel> storage_;
};

}  // namespace brivane
