// The Host's memory handles: a handle is the address of a host slot that holds
// the block's address. Slots outlive disposal, so a later use of a disposed
// handle is recognised instead of touching freed memory.
#include <cstring>
#include <new>

#include "host_handle.h"
#include "hostsim/host.h"

namespace hostsim {

namespace {

// New blocks are filled with this byte so that a read before the first write
// shows up as an odd value rather than as a lucky zero.
constexpr uint8_t kFreshBlockMarker = 0xCD;

}  // namespace

Host::Handle* Host::FindHandle(MemHandle handle) const {
  for (const auto& candidate : handles_) {
    if (&candidate->slot == handle) {
      return candidate.get();
    }
  }
  return nullptr;
}

MemHandle Host::OnNewHandle(uint64_t size) {
  CallEntry& entry = Log(Callback::NewHandle, {static_cast<int64_t>(size)});
  int32_t code = 0;
  if (CountAndCheckFailure(Callback::NewHandle, &code) || size > kMaxHandleBytes) {
    return nullptr;
  }
  try {
    auto handle = std::make_unique<Handle>();
    handle->id = nextHandleId_++;
    handle->size = size;
    // One byte at least, so that even an empty block has an address.
    const size_t bytes = size > 0 ? static_cast<size_t>(size) : 1;
    handle->block.reset(new uint8_t[bytes]);
    std::memset(handle->block.get(), kFreshBlockMarker, bytes);
    handle->slot = handle->block.get();
    MemHandle result = &handle->slot;
    entry.result = static_cast<int64_t>(handle->id);
    handles_.push_back(std::move(handle));
    return result;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void* Host::OnLockHandle(MemHandle handle) {
  Handle* found = FindHandle(handle);
  CallEntry& entry =
      Log(Callback::LockHandle, {found != nullptr ? static_cast<int64_t>(found->id) : 0});
  int32_t code = 0;
  if (CountAndCheckFailure(Callback::LockHandle, &code)) {
    return nullptr;
  }
  if (found == nullptr) {
    AddProblem("LockHandle of an unknown handle");
    return nullptr;
  }
  if (found->disposed) {
    AddProblem("LockHandle of handle #" + std::to_string(found->id) + " after it was disposed");
    return nullptr;
  }
  ++found->locks;
  entry.result = found->locks;
  return found->slot;
}

void Host::OnUnlockHandle(MemHandle handle) {
  Handle* found = FindHandle(handle);
  Log(Callback::UnlockHandle, {found != nullptr ? static_cast<int64_t>(found->id) : 0});
  int32_t code = 0;
  if (CountAndCheckFailure(Callback::UnlockHandle, &code)) {
    return;
  }
  if (found == nullptr) {
    AddProblem("UnlockHandle of an unknown handle");
  } else if (found->disposed) {
    AddProblem("UnlockHandle of handle #" + std::to_string(found->id) + " after it was disposed");
  } else if (found->locks == 0) {
    AddProblem("UnlockHandle of handle #" + std::to_string(found->id) + ", which is not locked");
  } else {
    --found->locks;
  }
}

void Host::OnDisposeHandle(MemHandle handle) {
  Handle* found = FindHandle(handle);
  Log(Callback::DisposeHandle, {found != nullptr ? static_cast<int64_t>(found->id) : 0});
  int32_t code = 0;
  if (CountAndCheckFailure(Callback::DisposeHandle, &code)) {
    return;
  }
  if (found == nullptr) {
    AddProblem(handle == nullptr ? "DisposeHandle of a null handle"
                                 : "DisposeHandle of an unknown handle");
    return;
  }
  if (found->disposed) {
    AddProblem("DisposeHandle of handle #" + std::to_string(found->id) +
               ", which was already disposed");
    return;
  }
  if (found->locks > 0) {
    AddProblem("DisposeHandle of handle #" + std::to_string(found->id) + " while it is locked " +
               std::to_string(found->locks) + " time(s)");
  }
  found->disposed = true;
  found->locks = 0;
  found->block.reset();
  // A read through the disposed handle now meets null, not freed memory.
  found->slot = nullptr;
}

size_t Host::LiveHandles() const {
  size_t live = 0;
  for (const auto& handle : handles_) {
    live += handle->disposed ? 0 : 1;
  }
  return live;
}

std::vector<std::string> Host::LeakReport() const {
  std::vector<std::string> report;
  for (const auto& handle : handles_) {
    if (!handle->disposed) {
      report.push_back("handle #" + std::to_string(handle->id) + " of " +
                       std::to_string(handle->size) + " bytes, locked " +
                       std::to_string(handle->locks) + " time(s)");
    }
  }
  return report;
}

void* Host::BlockOf(MemHandle handle) const {
  const Handle* found = FindHandle(handle);
  return found != nullptr && !found->disposed ? found->slot : nullptr;
}

std::vector<std::string> Host::CheckLeaks() {
  for (const auto& handle : handles_) {
    if (!handle->disposed && !handle->leakReported) {
      handle->leakReported = true;
      problems_.push_back("leaked handle #" + std::to_string(handle->id) + " of " +
                          std::to_string(handle->size) + " bytes");
    }
  }
  for (Checkout& checkout : checkouts_) {
    if (!checkout.refused && !checkout.leakReported) {
      checkout.leakReported = true;
      problems_.push_back("parameter " + std::to_string(checkout.index) +
                          " checked out at time " + std::to_string(checkout.time) +
                          " was never checked in");
    }
  }
  return problems_;
}

}  // namespace hostsim
