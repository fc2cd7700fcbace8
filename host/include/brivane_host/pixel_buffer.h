// Host-owned pixel buffers in the host's two integer formats, with rows that
// can be padded or stored bottom-up so that stride mistakes show.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "abi/host_abi.h"
#include "brivane_host/host_error.h"
#include "brivane_host/zeroed_bytes.h"

namespace brivane_host {

enum class Depth { k8, k16 };

// Full scale of a channel: 255 for 8 bits, 32768 for 16 bits.
uint16_t FullScale(Depth depth);

class PixelBuffer {
 public:
  // The byte value that fills row padding; a write through a wrong stride
  // overwrites it and PaddingIntact() tells.
  static constexpr uint8_t kPaddingMarker = 0xA5;

  // width, height >= 0; rowPaddingBytes >= 0 extra bytes after each row.
  // bottomUp stores the rows bottom-up: rowBytes is negative and data points
  // at the top row, which is stored last in memory. Pixels start at zero.
  // Throws HostError for negative or oversized dimensions.
  PixelBuffer(int32_t width, int32_t height, Depth depth, int32_t rowPaddingBytes = 0,
              bool bottomUp = false);

  PixelBuffer(const PixelBuffer& other);
  PixelBuffer& operator=(const PixelBuffer& other);
  PixelBuffer(PixelBuffer&& other) noexcept;
  PixelBuffer& operator=(PixelBuffer&& other) noexcept;

  // The world handed to the plug-in; its data points into this buffer.
  PixelWorld& world() { return world_; }
  const PixelWorld& world() const { return world_; }

  int32_t width() const { return world_.width; }
  int32_t height() const { return world_.height; }
  Depth depth() const { return depth_; }
  int32_t rowPaddingBytes() const { return rowPaddingBytes_; }
  bool bottomUp() const { return bottomUp_; }

  // One pixel as {A, R, G, B}. Throws HostError outside the buffer; Set also
  // throws for a channel above 255 in an 8-bit buffer.
  std::array<uint16_t, 4> Get(int32_t x, int32_t y) const;
  void Set(int32_t x, int32_t y, std::array<uint16_t, 4> argb);
  void Fill(std::array<uint16_t, 4> argb);

  // Rows top to bottom, pixels left to right, A,R,G,B; 8-bit one byte each,
  // 16-bit little-endian uint16 each; no padding. Independent of row layout.
  std::vector<uint8_t> CanonicalBytes() const;
  // Loads pixels from bytes in the CanonicalBytes layout; throws HostError
  // when the size does not match.
  void SetCanonicalBytes(std::span<const uint8_t> bytes);

  // Same size, depth and pixels, whatever the row layouts.
  bool SamePixels(const PixelBuffer& other) const;

  // True while every padding byte still holds kPaddingMarker.
  bool PaddingIntact() const;

 private:
  uint8_t* RowStart(int32_t y);
  const uint8_t* RowStart(int32_t y) const;
  void CheckInside(int32_t x, int32_t y) const;
  void PointWorldAtStorage();

  Depth depth_;
  int32_t rowPaddingBytes_;
  bool bottomUp_;
  size_t stride_ = 0;  // bytes from one row to the next in memory
  ZeroedBytes storage_;
  PixelWorld world_{};
};

}  // namespace brivane_host
