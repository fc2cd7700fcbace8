#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <new>

#include "brivane_host/zeroed_bytes.h"

namespace brivane_host {
namespace {

// Below this a block comes from the heap (calloc), which keeps small ones
// cheap; above it, from a mapping of its own.
constexpr size_t kMapFrom = size_t{1} << 20;
// Blocks this large are placed on a boundary of the processor's large pages
// and marked for them where the kernel offers it: a frame then takes a few
// page faults instead of thousands, which matters when many threads fault
// pages of one process at once.
constexpr size_t kLargePage = size_t{2} << 20;

}  // namespace

ZeroedBytes::Block ZeroedBytes::Allocate(size_t size) {
  if (size < kMapFrom) {
    void* data = std::calloc(size, 1);
    if (data == nullptr) throw std::bad_alloc();
    return {static_cast<uint8_t*>(data), false};
  }
  if (size < kLargePage) {
    void* data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (data == MAP_FAILED) throw std::bad_alloc();
    return {static_cast<uint8_t*>(data), true};
  }
  // Map a large page more than asked and give back what lies before the
  // first boundary and after the block.
  const size_t span = size + kLargePage;
  void* mapping = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<uintptr_t>(mapping);
  const uintptr_t aligned = (start + kLargePage - 1) & ~(uintptr_t{kLargePage} - 1);
  if (aligned > start) munmap(mapping, aligned - start);
  const uintptr_t end = aligned + size;
  const uintptr_t mappingEnd = start + span;
  if (mappingEnd > end) munmap(reinterpret_cast<void*>(end), mappingEnd - end);
#ifdef MADV_HUGEPAGE
  madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);  // a hint: failure changes nothing
#endif
  return {reinterpret_cast<uint8_t*>(aligned), true};
}

void ZeroedBytes::Release(uint8_t* data, size_t size, bool mapped) noexcept {
  if (mapped)
    munmap(data, size);
  else
    std::free(data);
}

}  // namespace brivane_host
