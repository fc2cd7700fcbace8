#include <gtest/gtest.h>

#include <cstring>

#include "brivane_host/pixel_buffer.h"

namespace brivane_host {
namespace {

struct Layout {
  const char* name;
  int32_t padding;
  bool bottomUp;
};

const Layout kLayouts[] = {
    {"tight", 0, false},
    {"padded", 12, false},
    {"bottom-up", 0, true},
    {"padded bottom-up", 20, true},
};

// A pattern where every channel of every pixel differs.
void Paint(PixelBuffer& buffer) {
  const uint16_t scale = buffer.depth() == Depth::k16 ? 257 : 1;
  for (int32_t y = 0; y < buffer.height(); ++y) {
    for (int32_t x = 0; x < buffer.width(); ++x) {
      const auto base = static_cast<uint16_t>((y * buffer.width() + x) * 4 % 250);
      buffer.Set(x, y,
                 {static_cast<uint16_t>(base * scale), static_cast<uint16_t>((base + 1) * scale),
                  static_cast<uint16_t>((base + 2) * scale),
                  static_cast<uint16_t>((base + 3) * scale)});
    }
  }
}

// Reads pixel (x, y) the way the plug-in does: through data and rowBytes.
std::array<uint16_t, 4> ReadThroughWorld(const PixelWorld& world, int32_t x, int32_t y) {
  const bool deep = (world.worldFlags & kWorldFlagDeep) != 0;
  const auto* row = static_cast<const uint8_t*>(world.data) + int64_t{y} * world.rowBytes;
  std::array<uint16_t, 4> argb{};
  for (size_t c = 0; c < 4; ++c) {
    if (deep) {
      std::memcpy(&argb[c], row + x * 8 + 2 * c, 2);
    } else {
      argb[c] = row[x * 4 + c];
    }
  }
  return argb;
}

TEST(PixelBuffer, EveryLayoutAddressesTheSamePixels) {
  for (Depth depth : {Depth::k8, Depth::k16}) {
    PixelBuffer tight(5, 3, depth);
    Paint(tight);
    for (const Layout& layout : kLayouts) {
      SCOPED_TRACE(std::string(layout.name) + (depth == Depth::k16 ? " 16-bit" : " 8-bit"));
      PixelBuffer buffer(5, 3, depth, layout.padding, layout.bottomUp);
      Paint(buffer);
      EXPECT_EQ(buffer.CanonicalBytes(), tight.CanonicalBytes());
      EXPECT_TRUE(buffer.SamePixels(tight));
      const int64_t stride = 5 * (depth == Depth::k16 ? 8 : 4) + layout.padding;
      EXPECT_EQ(buffer.world().rowBytes, layout.bottomUp ? -stride : stride);
      EXPECT_EQ(buffer.world().worldFlags, depth == Depth::k16 ? kWorldFlagDeep : 0);
      for (int32_t y = 0; y < 3; ++y) {
        for (int32_t x = 0; x < 5; ++x) {
          EXPECT_EQ(ReadThroughWorld(buffer.world(), x, y), tight.Get(x, y));
        }
      }
      EXPECT_TRUE(buffer.PaddingIntact());
    }
  }
}

TEST(PixelBuffer, CanonicalBytesAreArgbLittleEndianRowsTopDown) {
  PixelBuffer deep(2, 2, Depth::k16, 6, true);
  deep.Set(1, 0, {0x0102, 0x0304, 0x0506, 0x8000});
  const std::vector<uint8_t> bytes = deep.CanonicalBytes();
  ASSERT_EQ(bytes.size(), 32u);
  const std::vector<uint8_t> secondPixel(bytes.begin() + 8, bytes.begin() + 16);
  EXPECT_EQ(secondPixel, (std::vector<uint8_t>{0x02, 0x01, 0x04, 0x03, 0x06, 0x05, 0x00, 0x80}));

  PixelBuffer copy(2, 2, Depth::k16);
  copy.SetCanonicalBytes(bytes);
  EXPECT_TRUE(copy.SamePixels(deep));
  EXPECT_THROW(copy.SetCanonicalBytes(std::vector<uint8_t>(31)), HostError);
}

TEST(PixelBuffer, StrideMistakeShowsInThePadding) {
  PixelBuffer buffer(4, 3, Depth::k8, 8);
  // A writer that takes the row length for the stride writes into padding.
  auto* data = static_cast<uint8_t*>(buffer.world().data);
  data[4 * 4] = 0;
  EXPECT_FALSE(buffer.PaddingIntact());
}

TEST(PixelBuffer, CopiesKeepTheirOwnPixels) {
  PixelBuffer original(3, 2, Depth::k8, 4, true);
  Paint(original);
  PixelBuffer copy = original;
  EXPECT_NE(copy.world().data, original.world().data);
  EXPECT_TRUE(copy.SamePixels(original));
  copy.Set(0, 0, {1, 2, 3, 4});
  EXPECT_FALSE(copy.SamePixels(original));
  PixelBuffer moved = std::move(copy);
  EXPECT_EQ(ReadThroughWorld(moved.world(), 0, 0), (std::array<uint16_t, 4>{1, 2, 3, 4}));
}

// Small buffers come from the heap, large ones from page mappings of their
// own (some on large-page boundaries); each kind starts at zero, also where
// a painted buffer of the same size was just let go, and copies whole.
TEST(PixelBuffer, EverySizeStartsAtZeroAndCopiesWhole) {
  const struct {
    int32_t width, height;
    Depth depth;
  } kSizes[] = {{3, 2, Depth::k8}, {700, 400, Depth::k8}, {1920, 1080, Depth::k8}, {1001, 703, Depth::k16}};
  const auto allZero = [](const PixelBuffer& buffer) {
    for (uint8_t byte : buffer.CanonicalBytes())
      if (byte != 0) return false;
    return true;
  };
  for (const auto& size : kSizes) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    for (int round = 0; round < 2; ++round) {
      PixelBuffer buffer(size.width, size.height, size.depth, 8);
      EXPECT_TRUE(allZero(buffer));
      EXPECT_TRUE(buffer.PaddingIntact());
      buffer.Fill({7, 8, 9, 10});
      buffer.Set(size.width - 1, size.height - 1, {1, 2, 3, 4});
      PixelBuffer copy = buffer;
      EXPECT_TRUE(copy.SamePixels(buffer));
      EXPECT_TRUE(copy.PaddingIntact());
      PixelBuffer moved(1, 1, Depth::k8);
      moved = std::move(copy);
      EXPECT_EQ(moved.Get(size.width - 1, size.height - 1), (std::array<uint16_t, 4>{1, 2, 3, 4}));
      EXPECT_EQ(moved.Get(0, 0), (std::array<uint16_t, 4>{7, 8, 9, 10}));
    }
  }
}

TEST(PixelBuffer, RejectsBadSizesAndOutOfRangeAccess) {
  EXPECT_THROW(PixelBuffer(-1, 1, Depth::k8), HostError);
  EXPECT_THROW(PixelBuffer(1, 1, Depth::k8, -4), HostError);
  EXPECT_THROW(PixelBuffer(1 << 20, 1 << 20, Depth::k16), HostError);
  PixelBuffer buffer(2, 2, Depth::k8);
  EXPECT_THROW(buffer.Get(2, 0), HostError);
  EXPECT_THROW(buffer.Set(0, -1, {0, 0, 0, 0}), HostError);
  EXPECT_THROW(buffer.Set(0, 0, {256, 0, 0, 0}), HostError);
  EXPECT_FALSE(buffer.SamePixels(PixelBuffer(2, 2, Depth::k16)));
  PixelBuffer empty(0, 0, Depth::k8);
  EXPECT_TRUE(empty.CanonicalBytes().empty());
}

}  // namespace
}  // namespace brivane_host
