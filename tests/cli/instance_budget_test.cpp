// The default number of instances: one a core, at most one a frame, and no
// more than fit in half the physical memory at what each one holds. An
// explicit --jobs is obeyed whatever the memory.
#include <gtest/gtest.h>

#include <string>

#include "platform/physical_memory.h"
#include "workers/instance_budget.h"
#include "workers/render_workers.h"

namespace brivane_cli {
namespace {

constexpr uint64_t kGiB = uint64_t{1} << 30;

InstanceShape Shape(int64_t width, int64_t height, int32_t sampleBytes, bool output) {
  InstanceShape shape;
  shape.framePixels = width * height;
  shape.frameSampleBytes = sampleBytes;
  shape.output = output;
  return shape;
}

InstanceShape WithInput(InstanceShape shape, int64_t pixels, int32_t sampleBytes) {
  shape.inputPixels = pixels;
  shape.inputSampleBytes = sampleBytes;
  shape.movingInput = true;
  return shape;
}

TEST(InstanceBudgetTest, AnInstanceHoldsItsBuffersItsSlotsAndItsDecodedInput) {
  const int64_t hd = 1920 * 1080;
  // Layer, render buffer, file samples and three encoded frames.
  EXPECT_EQ(InstanceBytes(Shape(1920, 1080, 1, true)), 6 * hd * 4);
  EXPECT_EQ(InstanceBytes(Shape(1920, 1080, 2, true)), 6 * hd * 8);
  // Checksums or nothing: the layer and the render buffer.
  EXPECT_EQ(InstanceBytes(Shape(1920, 1080, 2, false)), 2 * hd * 8);
  // A moving input adds the frames decoded for the instance, at the input's
  // size and sample type (a float input downsampled by 2 here).
  EXPECT_EQ(InstanceBytes(WithInput(Shape(960, 540, 1, true), hd, 4)), 6 * (hd / 4) * 4 + 3 * hd * 16);
  // A still is decoded once for every instance: not counted.
  InstanceShape still = Shape(1920, 1080, 1, true);
  still.inputPixels = hd;
  EXPECT_EQ(InstanceBytes(still), 6 * hd * 4);
}

TEST(InstanceBudgetTest, TheBudgetIsHalfThePhysicalMemory) {
  EXPECT_EQ(MemoryBudget(24 * kGiB), 12 * kGiB);
  EXPECT_EQ(MemoryBudget(0), kUnknownMemoryBudget);
  EXPECT_EQ(kUnknownMemoryBudget, 4 * kGiB);
  EXPECT_GT(PhysicalMemoryBytes(), 0u);  // this machine says
}

TEST(InstanceBudgetTest, DefaultJobsFitTheFramesInFlightInTheBudget) {
  struct Case {
    const char* what;
    InstanceShape shape;
    uint64_t physical;
    uint32_t cores;
    int64_t frames;
    int32_t jobs;
  };
  const int64_t uhd = 3840 * 2160;
  const Case cases[] = {
      {"1080p 8-bit to PNG: every core", Shape(1920, 1080, 1, true), 24 * kGiB, 15, 48, 15},
      {"fewer frames than cores", Shape(1920, 1080, 1, true), 24 * kGiB, 15, 3, 3},
      // 16384x8640 at 16 bits: 1.13 GB a frame, 6.8 GB an instance.
      {"16K 16-bit to PNG on 24 GiB", Shape(16384, 8640, 2, true), 24 * kGiB, 15, 48, 1},
      {"16K 16-bit to PNG on 64 GiB", Shape(16384, 8640, 2, true), 64 * kGiB, 15, 48, 5},
      {"16K 16-bit checksums on 64 GiB", Shape(16384, 8640, 2, false), 64 * kGiB, 64, 48, 15},
      // 4K 16-bit from a 16-bit video of that size: 597 MB an instance.
      {"4K video to video on 24 GiB", WithInput(Shape(3840, 2160, 2, true), uhd, 2), 24 * kGiB, 15, 48, 15},
      {"4K video to video on 8 GiB", WithInput(Shape(3840, 2160, 2, true), uhd, 2), 8 * kGiB, 15, 48, 7},
      {"4K checksums, memory unknown", Shape(3840, 2160, 2, false), 0, 64, 1000, 32},
      {"150 MP 16-bit, memory unknown: still one", Shape(15000, 10000, 2, true), 0, 15, 48, 1},
      {"cores unknown", Shape(1920, 1080, 1, true), 24 * kGiB, 0, 48, 1},
      {"more cores than instances allowed", Shape(64, 64, 1, true), 1024 * kGiB, 1000, 100000, kMaxJobs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(DefaultJobs(c.frames, c.cores, InstanceBytes(c.shape), MemoryBudget(c.physical), kMaxJobs), c.jobs);
  }
}

TEST(InstanceBudgetTest, AnExplicitJobCountIsObeyedWhateverTheMemory) {
  const int64_t moreThanAnyMachine = int64_t{1} << 60;
  EXPECT_EQ(ResolveJobs(std::string("15"), 48, moreThanAnyMachine), 15);
  EXPECT_EQ(ResolveJobs(std::nullopt, 48, moreThanAnyMachine), 1);
  EXPECT_EQ(ResolveJobs(std::string("15"), 4, moreThanAnyMachine), 4);  // still at most one a frame
}

}  // namespace
}  // namespace brivane_cli
