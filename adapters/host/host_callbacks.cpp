#include "host_callbacks.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "abi/pixel_depth.h"
#include "effect_host.h"

namespace brivane_adapter {

namespace {

// HostSprintf has no buffer size: results of this many bytes or more are
// refused rather than written, which only stops runaway formats.
constexpr size_t kMaxSprintfBytes = 4096;

thread_local EffectHost* tCurrentHost = nullptr;

// The host of a callback that names one: it must be the host sending the
// command on this thread, or the call is malformed.
EffectHost* HostFor(void* effectRef) {
  EffectHost* current = tCurrentHost;
  return current != nullptr && effectRef == current ? current : nullptr;
}

int32_t AddParamEntry(void* effectRef, int32_t index, const ParamRecord* record) {
  EffectHost* host = HostFor(effectRef);
  return host != nullptr ? host->OnAddParam(index, record) : kBadCallCode;
}

int32_t CheckAbortEntry(void* effectRef) { return HostFor(effectRef) != nullptr ? 0 : kBadCallCode; }

int32_t ReportProgressEntry(void* effectRef, int32_t, int32_t) {
  return HostFor(effectRef) != nullptr ? 0 : kBadCallCode;
}

int32_t CheckoutParamEntry(void* effectRef, int32_t index, int32_t, int32_t, uint32_t, ParamRecord* record) {
  EffectHost* host = HostFor(effectRef);
  return host != nullptr ? host->OnCheckoutParam(index, record) : kBadCallCode;
}

int32_t CheckinParamEntry(void* effectRef, ParamRecord* record) {
  return HostFor(effectRef) != nullptr && record != nullptr ? 0 : kBadCallCode;
}

using brivane::BytesPerPixel;

bool CoversWhole(const HostRect* rect, const PixelWorld& world) {
  return rect == nullptr ||
         (rect->left == 0 && rect->top == 0 && rect->right == world.width && rect->bottom == world.height);
}

// Whole-buffer copies between worlds of one size and depth: what the effect
// asks for. Anything else is refused, never half done.
int32_t CopyPixelsEntry(void* effectRef, const PixelWorld* source, PixelWorld* destination,
                        const HostRect* sourceRect, const HostRect* destinationRect) {
  if (HostFor(effectRef) == nullptr || source == nullptr || destination == nullptr) return kBadCallCode;
  if (source->width != destination->width || source->height != destination->height ||
      source->width < 0 || source->height < 0 || BytesPerPixel(*source) != BytesPerPixel(*destination) ||
      !CoversWhole(sourceRect, *source) || !CoversWhole(destinationRect, *destination)) {
    return kBadCallCode;
  }
  const size_t rowBytes = static_cast<size_t>(source->width) * BytesPerPixel(*source);
  if (rowBytes == 0 || source->height == 0) return 0;
  if (source->data == nullptr || destination->data == nullptr) return kBadCallCode;
  for (int32_t y = 0; y < source->height; ++y) {
    const auto* from = static_cast<const uint8_t*>(source->data) + int64_t{y} * source->rowBytes;
    auto* to = static_cast<uint8_t*>(destination->data) + int64_t{y} * destination->rowBytes;
    std::memmove(to, from, rowBytes);
  }
  return 0;
}

MemHandle NewHandleEntry(uint64_t size) {
  EffectHost* host = tCurrentHost;
  return host != nullptr ? host->OnNewHandle(size) : nullptr;
}

void* LockHandleEntry(MemHandle handle) {
  EffectHost* host = tCurrentHost;
  return host != nullptr ? host->OnLockHandle(handle) : nullptr;
}

void UnlockHandleEntry(MemHandle) {}

void DisposeHandleEntry(MemHandle handle) {
  if (EffectHost* host = tCurrentHost) host->OnDisposeHandle(handle);
}

double HostCosEntry(double radians) { return std::cos(radians); }

double HostSqrtEntry(double value) { return std::sqrt(value); }

int32_t HostSprintfEntry(char* buffer, const char* format, ...) {
  if (buffer == nullptr || format == nullptr) return -1;
  va_list args;
  va_start(args, format);
  va_list measure;
  va_copy(measure, args);
  const int needed = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  int written = -1;
  if (needed >= 0 && static_cast<size_t>(needed) < kMaxSprintfBytes) {
    written = std::vsnprintf(buffer, static_cast<size_t>(needed) + 1, format, args);
  } else {
    buffer[0] = '\0';
  }
  va_end(args);
  return written;
}

char* HostStrcpyEntry(char* buffer, const char* text) {
  if (buffer == nullptr || text == nullptr) return nullptr;
  std::memmove(buffer, text, std::strlen(text) + 1);
  return buffer;
}

const HostUtilities kUtilities{&CopyPixelsEntry,    &NewHandleEntry, &LockHandleEntry,
                               &UnlockHandleEntry,  &DisposeHandleEntry, &HostCosEntry,
                               &HostSqrtEntry,      &HostSprintfEntry,   &HostStrcpyEntry};

}  // namespace

EffectHost* EffectHost::Current() { return tCurrentHost; }

namespace detail {

HostInteract Interact() {
  return HostInteract{&AddParamEntry, &CheckAbortEntry, &ReportProgressEntry, &CheckoutParamEntry,
                      &CheckinParamEntry};
}

const HostUtilities& Utilities() { return kUtilities; }

ScopedCurrentHost::ScopedCurrentHost(EffectHost* host) : previous_(tCurrentHost) { tCurrentHost = host; }

ScopedCurrentHost::~ScopedCurrentHost() { tCurrentHost = previous_; }

}  // namespace detail
}  // namespace brivane_adapter
