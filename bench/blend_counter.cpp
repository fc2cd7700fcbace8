// The blend counter of the measurement-only library: each thread counts the
// pixels it blended, and the benchmark takes the count after a frame. The
// shipped library has no counter at all (the hook compiles to nothing).
#include <cstdint>

#include "raster/blend_count.h"

namespace {
thread_local uint64_t tBlended = 0;
}  // namespace

namespace brivane::blend_count {
void Add(uint64_t pixels) { tBlended += pixels; }
}  // namespace brivane::blend_count

// Returns the calling thread's count of blended pixels since the last call,
// and starts it again from zero.
extern "C" __attribute__((visibility("default"))) uint64_t BrivaneTakeBlendCount() {
  const uint64_t count = tBlended;
  tBlended = 0;
  return count;
}
