#include "params/motion_cache.h"

namespace brivane {

namespace {

constexpr const char kOutOfMemoryMessage[] = "Out of memory.. 1:1";

int32_t ReportOutOfMemory(const HostInput& input, HostOutput& output) {
  input.utils->HostStrcpy(output.message, kOutOfMemoryMessage);
  output.outFlags |= kOutFlagShowMessage;
  return kHostCodeOutOfMemory;
}

void DisposeIfPresent(const HostInput& input, MemHandle handle) {
  if (handle != nullptr) input.utils->DisposeHandle(handle);
}

}  // namespace

int32_t CreateMotionCache(HostInput& input, HostOutput& output) {
  const HostUtilities& utils = *input.utils;
  MemHandle handle = utils.NewHandle(sizeof(MotionCache));
  output.sequenceData = handle;
  if (handle == nullptr) return ReportOutOfMemory(input, output);

  void* block = utils.LockHandle(handle);
  if (block == nullptr) {
    // A handle whose block cannot be reached is no cache at all: give it back
    // rather than write through a null address.
    utils.DisposeHandle(handle);
    output.sequenceData = nullptr;
    return ReportOutOfMemory(input, output);
  }
  *static_cast<MotionCache*>(block) = MotionCache{kEmptyCacheTime, 0.0, 0.0};
  utils.UnlockHandle(handle);
  return kHostCodeOk;
}

MotionCache* FindMotionCache(MemHandle handle) {
  if (handle == nullptr) return nullptr;
  return static_cast<MotionCache*>(*handle);
}

int32_t SequenceSetup(HostInput& input, HostOutput& output) {
  DisposeIfPresent(input, output.sequenceData);
  return CreateMotionCache(input, output);
}

int32_t SequenceResetup(HostInput& input, HostOutput& output) {
  DisposeIfPresent(input, input.sequenceData);
  output.sequenceData = nullptr;
  return CreateMotionCache(input, output);
}

int32_t SequenceSetdown(HostInput& input, HostOutput& output) {
  DisposeIfPresent(input, input.sequenceData);
  output.sequenceData = nullptr;
  return kHostCodeOk;
}

}  // namespace brivane
