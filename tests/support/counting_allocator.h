// Replaces the program's allocation functions with ones that count while
// gCounting is set, so a test can tell that a stretch of work (in the test
// binary or any library it loads, which allocate through the same functions)
// took nothing from the heap. Defines the functions: include it in exactly
// one file of a test program. Under the address or thread sanitizer, which own malloc,
// nothing is replaced and BRIVANE_COUNT_ALLOCATIONS stays undefined.
#pragma once

#include <atomic>
#include <cstdlib>
#include <new>

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define BRIVANE_COUNT_ALLOCATIONS 1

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

namespace {
// Whether the counter sees an allocation made inside a counted window, so
// that a count of zero means something.
bool CounterSeesAnAllocation() {
  gAllocations = 0;
  gCounting = true;
  void* probe = std::malloc(16);
  gCounting = false;
  std::free(probe);
  return gAllocations.load() == 1;
}
}  // namespace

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
