// The Host's memory handles: a handle is the address of a host slot that holds
// the block's address. Slots outlive disposal, so a later use of a disposed
// handle is recognised instead of touching freed memory.
#include <new>

#include "host_handle.h"

namespace brivane_host {

Host::Handle* Host::FindHandle(MemHandle handle) const {
  for (const auto& candidate : handles_) {
    if (&candidate->slot == handle) return candidate.get();
  }
  return nullptr;
}

// A new block starts at zero, as the C library's calloc and the system's
// fresh pages do: an effect that read a byte before writing it would see the
// same in every host and every run.
MemHandle Host::OnNewHandle(uint64_t size) {
  CallbackCall call{Callback::NewHandle, {static_cast<int64_t>(size)}, 1};
  int32_t code = 0;
  if (Intercepted(call, &code)) return nullptr;
  std::unique_ptr<Handle> handle;
  if (size <= kMaxHandleBytes) {
    handle.reset(new (std::nothrow) Handle);
    // One byte at least, so that even an empty block has an address.
    if (handle) handle->block.reset(new (std::nothrow) uint8_t[size > 0 ? static_cast<size_t>(size) : 1]());
  }
  MemHandle made = nullptr;
  if (handle && handle->block) {
    handle->slot = handle->block.get();
    handle->id = nextHandleId_;
    handle->size = size;
    try {
      handles_.push_back(std::move(handle));
      made = &handles_.back()->slot;
      ++nextHandleId_;
    } catch (...) {
    }
  }
  call.handle = made;
  Answer(call, made != nullptr ? static_cast<int64_t>(handles_.back()->id) : 0);
  return made;
}

void* Host::OnLockHandle(MemHandle handle) {
  Handle* found = FindHandle(handle);
  CallbackCall call{Callback::LockHandle, {found != nullptr ? static_cast<int64_t>(found->id) : 0}, 1};
  call.handle = handle;
  int32_t code = 0;
  if (Intercepted(call, &code)) return nullptr;
  if (found == nullptr || found->disposed) {
    Report(call, handle == nullptr ? Misuse::kNullHandle
                 : found == nullptr ? Misuse::kUnknownHandle
                                    : Misuse::kDisposedHandle);
    Answer(call, 0);
    return nullptr;
  }
  ++found->locks;
  Answer(call, found->locks);
  return found->slot;
}

void Host::OnUnlockHandle(MemHandle handle) {
  Handle* found = FindHandle(handle);
  CallbackCall call{Callback::UnlockHandle, {found != nullptr ? static_cast<int64_t>(found->id) : 0}, 1};
  call.handle = handle;
  int32_t code = 0;
  if (Intercepted(call, &code)) return;
  if (found == nullptr) {
    Report(call, handle == nullptr ? Misuse::kNullHandle : Misuse::kUnknownHandle);
  } else if (found->disposed) {
    Report(call, Misuse::kDisposedHandle);
  } else if (found->locks == 0) {
    Report(call, Misuse::kNotLocked);
  } else {
    --found->locks;
  }
  Answer(call, 0);
}

void Host::OnDisposeHandle(MemHandle handle) {
  Handle* found = FindHandle(handle);
  CallbackCall call{Callback::DisposeHandle, {found != nullptr ? static_cast<int64_t>(found->id) : 0}, 1};
  call.handle = handle;
  int32_t code = 0;
  if (Intercepted(call, &code)) return;
  if (found == nullptr || found->disposed) {
    Report(call, handle == nullptr ? Misuse::kNullHandle
                 : found == nullptr ? Misuse::kUnknownHandle
                                    : Misuse::kDisposedHandle);
    Answer(call, 0);
    return;
  }
  if (found->locks > 0) Report(call, Misuse::kDisposedWhileLocked, found->locks);
  found->disposed = true;
  found->locks = 0;
  found->block.reset();
  // A read through the disposed handle now meets null, not freed memory.
  found->slot = nullptr;
  Answer(call, 0);
}

size_t Host::LiveHandles() const {
  size_t live = 0;
  for (const auto& handle : handles_) live += handle->disposed ? 0 : 1;
  return live;
}

std::vector<Host::HandleFacts> Host::LiveHandleFacts() const {
  std::vector<HandleFacts> facts;
  for (const auto& handle : handles_) {
    if (!handle->disposed) facts.push_back({handle->id, handle->size, handle->locks});
  }
  return facts;
}

void* Host::BlockOf(MemHandle handle) const {
  const Handle* found = FindHandle(handle);
  return found != nullptr && !found->disposed ? found->slot : nullptr;
}

}  // namespace brivane_host
