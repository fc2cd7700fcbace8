// The filter takes nothing from the heap per frame: the test binary replaces
// the allocation functions with counting ones (the loaded filter and plug-in
// allocate through them too) and counts across updates in order, out of
// order and with every value set again before each frame, as MLT does.
#include <gtest/gtest.h>

#include <vector>

#include "frei0r_module.h"

#include "support/counting_allocator.h"

namespace {

TEST(FilterAllocation, FramesTakeNothingFromTheHeap) {
#if !defined(BRIVANE_COUNT_ALLOCATIONS)
  GTEST_SKIP() << "the address sanitizer owns malloc in this build";
#else
  frei0r_test::Frei0rModule module(BRIVANE_FREI0R_FILTER_PATH);
  ASSERT_EQ(module.init(), 1);
  constexpr unsigned kWidth = 64, kHeight = 48;
  f0r_instance_t instance = module.construct(kWidth, kHeight);
  ASSERT_NE(instance, nullptr);
  std::vector<uint32_t> in(kWidth * kHeight, 0x80402010u), out(kWidth * kHeight);
  module.SetString(instance, 9, "25");
  module.update(instance, 0.0, in.data(), out.data());

  gCounting = true;
  for (int frame = 1; frame <= 30; ++frame) {
    // Every value set again before every frame, frames out of order now and then.
    for (int index = 0; index < 9; ++index) module.SetDouble(instance, index, index == 7 ? 0.5 : 0.3);
    module.SetString(instance, 9, "25");
    const int shown = frame % 7 == 0 ? 200 + frame : frame;
    module.update(instance, shown / 25.0, in.data(), out.data());
  }
  gCounting = false;
  EXPECT_EQ(gAllocations.load(), 0);
  EXPECT_NE(out, in);  // the snow was drawn
  module.destruct(instance);
  module.deinit();
  EXPECT_TRUE(CounterSeesAnAllocation());
#endif
}

}  // namespace
