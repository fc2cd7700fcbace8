#include "brivane_host/pixel_buffer.h"

#include <cstring>
#include <string>

#include "abi/pixel_depth.h"

namespace brivane_host {

namespace {

constexpr int64_t kMaxBufferBytes = int64_t{1} << 32;

const brivane::PixelDepthFacts& FactsOf(Depth depth) {
  return depth == Depth::k16 ? brivane::kDepth16 : brivane::kDepth8;
}

size_t BytesPerPixel(Depth depth) { return FactsOf(depth).bytesPerPixel; }

std::string Where(int32_t x, int32_t y) {
  return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
}

}  // namespace

uint16_t FullScale(Depth depth) { return static_cast<uint16_t>(FactsOf(depth).fullScale); }

PixelBuffer::PixelBuffer(int32_t width, int32_t height, Depth depth, int32_t rowPaddingBytes,
                         bool bottomUp)
    : depth_(depth), rowPaddingBytes_(rowPaddingBytes), bottomUp_(bottomUp) {
  if (width < 0 || height < 0 || rowPaddingBytes < 0) {
    throw HostError("pixel buffer needs non-negative width, height and padding, got " +
                    std::to_string(width) + " x " + std::to_string(height) + " padding " +
                    std::to_string(rowPaddingBytes));
  }
  const int64_t stride = int64_t{width} * static_cast<int64_t>(BytesPerPixel(depth)) +
                         rowPaddingBytes;
  if (height > 0 && stride > kMaxBufferBytes / height) {
    throw HostError("pixel buffer of " + std::to_string(width) + " x " + std::to_string(height) +
                    " is too large");
  }
  stride_ = static_cast<size_t>(stride);
  storage_ = ZeroedBytes(stride_ * static_cast<size_t>(height));
  world_.worldFlags = FactsOf(depth).worldFlags;
  world_.width = width;
  world_.height = height;
  PointWorldAtStorage();
  // A buffer without padding may have no storage at all (width 0): no memset.
  for (int32_t y = 0; rowPaddingBytes > 0 && y < height; ++y) {
    uint8_t* padding = RowStart(y) + stride_ - static_cast<size_t>(rowPaddingBytes);
    std::memset(padding, kPaddingMarker, static_cast<size_t>(rowPaddingBytes));
  }
}

PixelBuffer::PixelBuffer(const PixelBuffer& other)
    : depth_(other.depth_),
      rowPaddingBytes_(other.rowPaddingBytes_),
      bottomUp_(other.bottomUp_),
      stride_(other.stride_),
      storage_(other.storage_),
      world_(other.world_) {
  PointWorldAtStorage();
}

PixelBuffer& PixelBuffer::operator=(const PixelBuffer& other) {
  if (this != &other) {
    PixelBuffer copy(other);
    *this = std::move(copy);
  }
  return *this;
}

PixelBuffer::PixelBuffer(PixelBuffer&& other) noexcept
    : depth_(other.depth_),
      rowPaddingBytes_(other.rowPaddingBytes_),
      bottomUp_(other.bottomUp_),
      stride_(other.stride_),
      storage_(std::move(other.storage_)),
      world_(other.world_) {
  PointWorldAtStorage();
  other.world_ = PixelWorld{};
  other.world_.worldFlags = world_.worldFlags;
}

PixelBuffer& PixelBuffer::operator=(PixelBuffer&& other) noexcept {
  if (this != &other) {
    depth_ = other.depth_;
    rowPaddingBytes_ = other.rowPaddingBytes_;
    bottomUp_ = other.bottomUp_;
    stride_ = other.stride_;
    storage_ = std::move(other.storage_);
    world_ = other.world_;
    PointWorldAtStorage();
    other.world_ = PixelWorld{};
    other.world_.worldFlags = world_.worldFlags;
  }
  return *this;
}

void PixelBuffer::PointWorldAtStorage() {
  const auto stride = static_cast<int64_t>(stride_);
  if (storage_.empty()) {
    world_.data = nullptr;
    world_.rowBytes = bottomUp_ ? -stride : stride;
    return;
  }
  if (bottomUp_) {
    world_.data = storage_.data() + stride_ * static_cast<size_t>(world_.height - 1);
    world_.rowBytes = -stride;
  } else {
    world_.data = storage_.data();
    world_.rowBytes = stride;
  }
}

uint8_t* PixelBuffer::RowStart(int32_t y) {
  const auto row = static_cast<size_t>(bottomUp_ ? world_.height - 1 - y : y);
  return storage_.data() + row * stride_;
}

const uint8_t* PixelBuffer::RowStart(int32_t y) const {
  return const_cast<PixelBuffer*>(this)->RowStart(y);
}

void PixelBuffer::CheckInside(int32_t x, int32_t y) const {
  if (x < 0 || y < 0 || x >= world_.width || y >= world_.height) {
    throw HostError("pixel " + Where(x, y) + " lies outside the " +
                    std::to_string(world_.width) + " x " + std::to_string(world_.height) +
                    " buffer");
  }
}

std::array<uint16_t, 4> PixelBuffer::Get(int32_t x, int32_t y) const {
  CheckInside(x, y);
  const uint8_t* pixel = RowStart(y) + static_cast<size_t>(x) * BytesPerPixel(depth_);
  std::array<uint16_t, 4> argb{};
  for (size_t c = 0; c < 4; ++c) {
    if (depth_ == Depth::k16) {
      std::memcpy(&argb[c], pixel + 2 * c, 2);
    } else {
      argb[c] = pixel[c];
    }
  }
  return argb;
}

void PixelBuffer::Set(int32_t x, int32_t y, std::array<uint16_t, 4> argb) {
  CheckInside(x, y);
  uint8_t* pixel = RowStart(y) + static_cast<size_t>(x) * BytesPerPixel(depth_);
  for (size_t c = 0; c < 4; ++c) {
    if (depth_ == Depth::k16) {
      std::memcpy(pixel + 2 * c, &argb[c], 2);
    } else {
      if (argb[c] > 255) {
        throw HostError("channel value " + std::to_string(argb[c]) + " at " + Where(x, y) +
                        " does not fit an 8-bit buffer");
      }
      pixel[c] = static_cast<uint8_t>(argb[c]);
    }
  }
}

void PixelBuffer::Fill(std::array<uint16_t, 4> argb) {
  for (int32_t y = 0; y < world_.height; ++y) {
    for (int32_t x = 0; x < world_.width; ++x) {
      Set(x, y, argb);
    }
  }
}

std::vector<uint8_t> PixelBuffer::CanonicalBytes() const {
  std::vector<uint8_t> bytes;
  bytes.reserve(static_cast<size_t>(world_.width) * static_cast<size_t>(world_.height) *
                BytesPerPixel(depth_));
  for (int32_t y = 0; y < world_.height; ++y) {
    for (int32_t x = 0; x < world_.width; ++x) {
      for (uint16_t channel : Get(x, y)) {
        bytes.push_back(static_cast<uint8_t>(channel & 0xFF));
        if (depth_ == Depth::k16) {
          bytes.push_back(static_cast<uint8_t>(channel >> 8));
        }
      }
    }
  }
  return bytes;
}

void PixelBuffer::SetCanonicalBytes(std::span<const uint8_t> bytes) {
  const size_t channelBytes = depth_ == Depth::k16 ? 2 : 1;
  const size_t expected = static_cast<size_t>(world_.width) *
                          static_cast<size_t>(world_.height) * 4 * channelBytes;
  if (bytes.size() != expected) {
    throw HostError("pixel bytes of size " + std::to_string(bytes.size()) + " do not fit a " +
                    std::to_string(world_.width) + " x " + std::to_string(world_.height) +
                    " buffer of " + std::to_string(expected) + " bytes");
  }
  size_t at = 0;
  for (int32_t y = 0; y < world_.height; ++y) {
    for (int32_t x = 0; x < world_.width; ++x) {
      std::array<uint16_t, 4> argb{};
      for (uint16_t& channel : argb) {
        channel = bytes[at++];
        if (channelBytes == 2) {
          channel = static_cast<uint16_t>(channel | bytes[at++] << 8);
        }
      }
      Set(x, y, argb);
    }
  }
}

bool PixelBuffer::SamePixels(const PixelBuffer& other) const {
  return depth_ == other.depth_ && world_.width == other.world_.width &&
         world_.height == other.world_.height && CanonicalBytes() == other.CanonicalBytes();
}

bool PixelBuffer::PaddingIntact() const {
  for (int32_t y = 0; y < world_.height; ++y) {
    const uint8_t* padding = RowStart(y) + stride_ - static_cast<size_t>(rowPaddingBytes_);
    for (int32_t i = 0; i < rowPaddingBytes_; ++i) {
      if (padding[i] != kPaddingMarker) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace brivane_host
