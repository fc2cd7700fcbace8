// The filter takes nothing from the heap per frame: the test binary replaces
// the allocation functions with counting ones (the loaded filter and plug-in
// allocate through them too) and counts across updates in order, out of
// order and with every value set again before each frame, as MLT does.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "frei0r_module.h"

#if !defined(__SANITIZE_ADDRESS__)
#define FREI0R_COUNT_ALLOCATIONS 1

extern "C" void* __libc_malloc(size_t size);
extern "C" void* __libc_calloc(size_t count, size_t size);
extern "C" void* __libc_realloc(void* block, size_t size);
extern "C" void __libc_free(void* block);

namespace {
std::atomic<bool> gCounting{false};
std::atomic<int> gAllocations{0};
void Count() {
  if (gCounting.load(std::memory_order_relaxed)) gAllocations.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

extern "C" void* malloc(size_t size) {
  Count();
  return __libc_malloc(size);
}
extern "C" void* calloc(size_t count, size_t size) {
  Count();
  return __libc_calloc(count, size);
}
extern "C" void* realloc(void* block, size_t size) {
  Count();
  return __libc_realloc(block, size);
}
extern "C" void free(void* block) { __libc_free(block); }

void* operator new(size_t size) {
  Count();
  if (void* block = __libc_malloc(size ? size : 1)) return block;
  throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  Count();
  return __libc_malloc(size ? size : 1);
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* block) noexcept { __libc_free(block); }
void operator delete[](void* block) noexcept { __libc_free(block); }
void operator delete(void* block, size_t) noexcept { __libc_free(block); }
void operator delete[](void* block, size_t) noexcept { __libc_free(block); }
#endif

namespace {

TEST(FilterAllocation, FramesTakeNothingFromTheHeap) {
#if !defined(FREI0R_COUNT_ALLOCATIONS)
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
#endif
}

}  // namespace
