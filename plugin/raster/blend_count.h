// Counting blended pixels, for the benchmarks only. The shipped library is
// built without BRIVANE_COUNT_BLENDS, where the hook is nothing at all; a
// measurement build defines it and links a counter of its own.
#pragma once

#include <cstdint>

#ifdef BRIVANE_COUNT_BLENDS
namespace brivane::blend_count {
// Adds `pixels` to the calling thread's count of blended pixels.
void Add(uint64_t pixels);
}  // namespace brivane::blend_count
#define BRIVANE_COUNT_BLENDED(pixels) ::brivane::blend_count::Add(static_cast<uint64_t>(pixels))
#else
#define BRIVANE_COUNT_BLENDED(pixels) ((void)0)
#endif
