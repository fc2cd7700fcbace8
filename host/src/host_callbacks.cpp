#include "host_callbacks.h"

#include <cmath>
#include <cstdarg>
#include <cstring>
#include <utility>

#include "brivane_host/host.h"

namespace brivane_host::detail {

namespace {

thread_local Host* tSendingHost = nullptr;

int32_t AddParamEntry(void* effectRef, int32_t index, const ParamRecord* record) {
  Host* host = tSendingHost;
  return host != nullptr ? host->OnAddParam(effectRef, index, record) : kBadCallCode;
}

int32_t CheckAbortEntry(void* effectRef) {
  Host* host = tSendingHost;
  return host != nullptr ? host->OnCheckAbort(effectRef) : kBadCallCode;
}

int32_t ReportProgressEntry(void* effectRef, int32_t done, int32_t total) {
  Host* host = tSendingHost;
  return host != nullptr ? host->OnReportProgress(effectRef, done, total) : kBadCallCode;
}

int32_t CheckoutParamEntry(void* effectRef, int32_t index, int32_t time, int32_t timeStep, uint32_t timeScale,
                           ParamRecord* record) {
  Host* host = tSendingHost;
  return host != nullptr ? host->OnCheckoutParam(effectRef, index, time, timeStep, timeScale, record)
                         : kBadCallCode;
}

int32_t CheckinParamEntry(void* effectRef, ParamRecord* record) {
  Host* host = tSendingHost;
  return host != nullptr ? host->OnCheckinParam(effectRef, record) : kBadCallCode;
}

int32_t CopyPixelsEntry(void* effectRef, const PixelWorld* source, PixelWorld* destination,
                        const HostRect* sourceRect, const HostRect* destinationRect) {
  Host* host = tSendingHost;
  return host != nullptr ? host->OnCopyPixels(effectRef, source, destination, sourceRect, destinationRect)
                         : kBadCallCode;
}

MemHandle NewHandleEntry(uint64_t size) {
  Host* host = tSendingHost;
  return host != nullptr ? host->OnNewHandle(size) : nullptr;
}

void* LockHandleEntry(MemHandle handle) {
  Host* host = tSendingHost;
  return host != nullptr ? host->OnLockHandle(handle) : nullptr;
}

void UnlockHandleEntry(MemHandle handle) {
  if (Host* host = tSendingHost) host->OnUnlockHandle(handle);
}

void DisposeHandleEntry(MemHandle handle) {
  if (Host* host = tSendingHost) host->OnDisposeHandle(handle);
}

double PlainCosEntry(double radians) { return std::cos(radians); }

double PlainSqrtEntry(double value) { return std::sqrt(value); }

double ObservedCosEntry(double radians) {
  Host* host = tSendingHost;
  return host != nullptr ? host->OnHostCos(radians) : std::cos(radians);
}

double ObservedSqrtEntry(double value) {
  Host* host = tSendingHost;
  return host != nullptr ? host->OnHostSqrt(value) : std::sqrt(value);
}

// Without a host the text helpers answer as a host would, with nobody to
// tell of a malformed call.
int32_t HostSprintfEntry(char* buffer, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int32_t written = -1;
  if (Host* host = tSendingHost) {
    written = host->OnHostSprintf(buffer, format, args);
  } else if (buffer != nullptr && format != nullptr) {
    int needed = 0;
    written = WriteBounded(buffer, format, args, &needed);
  }
  va_end(args);
  return written;
}

char* HostStrcpyEntry(char* buffer, const char* text) {
  if (Host* host = tSendingHost) return host->OnHostStrcpy(buffer, text);
  if (buffer == nullptr || text == nullptr) return nullptr;
  std::memmove(buffer, text, std::strlen(text) + 1);
  return buffer;
}

}  // namespace

HostInteract Interact() {
  return HostInteract{&AddParamEntry, &CheckAbortEntry, &ReportProgressEntry, &CheckoutParamEntry,
                      &CheckinParamEntry};
}

HostUtilities Utilities(bool observed) {
  return HostUtilities{&CopyPixelsEntry,
                       &NewHandleEntry,
                       &LockHandleEntry,
                       &UnlockHandleEntry,
                       &DisposeHandleEntry,
                       observed ? &ObservedCosEntry : &PlainCosEntry,
                       observed ? &ObservedSqrtEntry : &PlainSqrtEntry,
                       &HostSprintfEntry,
                       &HostStrcpyEntry};
}

Host* SendingHost() { return tSendingHost; }

Host* SwapSendingHost(Host* host) { return std::exchange(tSendingHost, host); }

}  // namespace brivane_host::detail
