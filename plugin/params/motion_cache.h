// The per-instance motion cache, kept by the host in a memory handle, and the
// three instance commands that create, re-create and free it.
#pragma once

#include <cstdint>

#include "abi/host_abi.h"

namespace brivane {

// The sums of the last rendered time. The host block is exactly this record.
struct MotionCache {
  int32_t cachedTime;   // kEmptyCacheTime until a render writes the sums
  double speedSum;      // "Speed" summed over the frames up to cachedTime
  double frequencySum;  // "Frequency" summed over the same frames
};
static_assert(sizeof(MotionCache) == 24, "the host block holds 24 bytes");

// No render writes a negative time (the time test refuses it), so this value
// marks a cache that holds no sums yet.
inline constexpr int32_t kEmptyCacheTime = -1;

// Allocates an empty cache into output.sequenceData. On a refused allocation
// it leaves the handle null, shows "Out of memory.. 1:1" and returns 4.
int32_t CreateMotionCache(HostInput& input, HostOutput& output);

// The block a handle refers to, read straight from the host's slot (the cache
// is used in place, without locking). Null for a null handle or an empty slot.
MotionCache* FindMotionCache(MemHandle handle);

int32_t SequenceSetup(HostInput& input, HostOutput& output);     // command 5
int32_t SequenceResetup(HostInput& input, HostOutput& output);   // command 6
int32_t SequenceSetdown(HostInput& input, HostOutput& output);   // command 8

}  // namespace brivane
