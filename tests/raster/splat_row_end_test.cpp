// The fast form's last vector group of a row may run a few columns past the
// flake's box, over pixels the row has, but never past the row's last pixel.
// Here the buffer ends where a page that may not be touched begins, so any
// access past the last row's last pixel faults; the pixels must also be the
// literal form's.
#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "raster/pixel_traits.h"
#include "raster/raster_path.h"
#include "raster/splat_fast.h"
#include "raster/splat_flake.h"
#include "scale_of.h"

namespace brivane {

namespace {

// `bytes` of read-write memory that end where an inaccessible page begins.
class GuardedBytes {
 public:
  explicit GuardedBytes(size_t bytes) {
#if defined(_WIN32)
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    page_ = info.dwPageSize;
#else
    page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
#endif
    total_ = (bytes + page_ - 1) / page_ * page_ + page_;
#if defined(_WIN32)
    base_ = static_cast<unsigned char*>(VirtualAlloc(nullptr, total_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    DWORD old = 0;
    guarded_ = base_ != nullptr && VirtualProtect(base_ + total_ - page_, page_, PAGE_NOACCESS, &old) != 0;
#else
    void* mapped = mmap(nullptr, total_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    base_ = mapped == MAP_FAILED ? nullptr : static_cast<unsigned char*>(mapped);
    guarded_ = base_ != nullptr && mprotect(base_ + total_ - page_, page_, PROT_NONE) == 0;
#endif
    data_ = base_ == nullptr ? nullptr : base_ + total_ - page_ - bytes;
  }
  ~GuardedBytes() {
    if (base_ == nullptr) return;
#if defined(_WIN32)
    VirtualFree(base_, 0, MEM_RELEASE);
#else
    munmap(base_, total_);
#endif
  }
  GuardedBytes(const GuardedBytes&) = delete;
  GuardedBytes& operator=(const GuardedBytes&) = delete;

  bool guarded() const { return guarded_; }
  unsigned char* data() const { return data_; }

 private:
  size_t page_ = 0, total_ = 0;
  unsigned char* base_ = nullptr;
  unsigned char* data_ = nullptr;
  bool guarded_ = false;
};

template <class Pixel>
void CheckRowEnds() {
  using Traits = PixelTraits<Pixel>;
  using Channel = typename Traits::Channel;
  const Channel full = static_cast<Channel>(Traits::kFullScale);
  const RenderScale unit = ScaleOf({1, 1}, {1, 1}, {1, 1});
  const Pixel flake{static_cast<Channel>(full / 2), full, full, full};
  // Opaque grey, clear, and of the flake's colour: each vector shortcut.
  const Pixel grounds[] = {Pixel{full, static_cast<Channel>(full / 5), static_cast<Channel>(full / 5),
                                 static_cast<Channel>(full / 5)},
                           Pixel{0, 0, 0, 0}, Pixel{static_cast<Channel>(full / 3), full, full, full}};
  for (const RasterPath path : {RasterPath::kSse2, RasterPath::kAvx2}) {
    if (!ProcessorRuns(path)) continue;
    for (int32_t width = 1; width <= 40; ++width) {
      for (const int32_t height : {1, 4}) {
        for (const Pixel& ground : grounds) {
          for (const float radius : {1.0f, 3.5f, 9.0f, 17.0f}) {
            SCOPED_TRACE(::testing::Message() << "path " << static_cast<int>(path) << ", " << width << " x "
                                              << height << ", radius " << radius);
            const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
            GuardedBytes guarded(count * sizeof(Pixel));
            ASSERT_TRUE(guarded.guarded());
            Pixel* const fastPixels = reinterpret_cast<Pixel*>(guarded.data());
            std::vector<Pixel> literalPixels(count, ground);
            for (size_t i = 0; i < count; ++i) fastPixels[i] = ground;

            PixelWorld world{};
            world.worldFlags = sizeof(Pixel) == 8 ? kWorldFlagDeep : 0;
            world.width = width;
            world.height = height;
            world.rowBytes = static_cast<int64_t>(width) * static_cast<int64_t>(sizeof(Pixel));
            PixelWorld literalWorld = world;
            world.data = fastPixels;
            literalWorld.data = literalPixels.data();
            // Centres at the right edge and inside, on the last row.
            for (const float x : {static_cast<float>(width) - 0.5f, static_cast<float>(width) * 0.5f, 0.0f}) {
              const float y = static_cast<float>(height) - 1.0f;
              SplatFlakeFast(unit, radius, x, y, flake, world, typename Traits::Over(), path);
              SplatFlake(unit, radius, x, y, flake, literalWorld, typename Traits::Over());
              SplatFlakeFast(unit, radius, x, y, flake, world, typename Traits::Behind(), path);
              SplatFlake(unit, radius, x, y, flake, literalWorld, typename Traits::Behind());
            }
            EXPECT_EQ(std::memcmp(fastPixels, literalPixels.data(), count * sizeof(Pixel)), 0);
          }
        }
      }
    }
  }
}

TEST(SplatFlakeFast16, NoAccessPastTheLastPixel) { CheckRowEnds<Pixel16>(); }
TEST(SplatFlakeFast8, NoAccessPastTheLastPixel) { CheckRowEnds<Pixel8>(); }

}  // namespace

}  // namespace brivane
