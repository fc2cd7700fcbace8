#include "host_dispatch.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "hostsim/host.h"

namespace hostsim::detail {

namespace {

// The stand-in host is a test and tool harness, not the plug-in: a registry of
// live hosts is how calls without an effectRef find theirs.
std::mutex gHostsMutex;
std::vector<Host*> gLiveHosts;
thread_local Host* tSendingHost = nullptr;

int32_t AddParamEntry(void* effectRef, int32_t index, const ParamRecord* record) {
  Host* host = ActiveHost();
  return host != nullptr ? host->OnAddParam(effectRef, index, record) : kHostBadCallCode;
}

int32_t CheckAbortEntry(void* effectRef) {
  Host* host = ActiveHost();
  return host != nullptr ? host->OnCheckAbort(effectRef) : kHostBadCallCode;
}

int32_t ReportProgressEntry(void* effectRef, int32_t done, int32_t total) {
  Host* host = ActiveHost();
  return host != nullptr ? host->OnReportProgress(effectRef, done, total) : kHostBadCallCode;
}

int32_t CheckoutParamEntry(void* effectRef, int32_t index, int32_t time, int32_t timeStep,
                           uint32_t timeScale, ParamRecord* record) {
  Host* host = ActiveHost();
  return host != nullptr ? host->OnCheckoutParam(effectRef, index, time, timeStep, timeScale, record)
                         : kHostBadCallCode;
}

int32_t CheckinParamEntry(void* effectRef, ParamRecord* record) {
  Host* host = ActiveHost();
  return host != nullptr ? host->OnCheckinParam(effectRef, record) : kHostBadCallCode;
}

int32_t CopyPixelsEntry(void* effectRef, const PixelWorld* source, PixelWorld* destination,
                        const HostRect* sourceRect, const HostRect* destinationRect) {
  Host* host = ActiveHost();
  return host != nullptr
             ? host->OnCopyPixels(effectRef, source, destination, sourceRect, destinationRect)
             : kHostBadCallCode;
}

MemHandle NewHandleEntry(uint64_t size) {
  Host* host = ActiveHost();
  return host != nullptr ? host->OnNewHandle(size) : nullptr;
}

void* LockHandleEntry(MemHandle handle) {
  Host* host = ActiveHost();
  return host != nullptr ? host->OnLockHandle(handle) : nullptr;
}

void UnlockHandleEntry(MemHandle handle) {
  if (Host* host = ActiveHost()) {
    host->OnUnlockHandle(handle);
  }
}

void DisposeHandleEntry(MemHandle handle) {
  if (Host* host = ActiveHost()) {
    host->OnDisposeHandle(handle);
  }
}

double HostCosEntry(double radians) {
  Host* host = ActiveHost();
  return host != nullptr ? host->OnHostCos(radians) : std::cos(radians);
}

double HostSqrtEntry(double value) {
  Host* host = ActiveHost();
  return host != nullptr ? host->OnHostSqrt(value) : std::sqrt(value);
}

int32_t HostSprintfEntry(char* buffer, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int32_t written = -1;
  if (Host* host = ActiveHost()) {
    written = host->OnHostSprintf(buffer, format, args);
  } else if (buffer != nullptr && format != nullptr) {
    written = std::vsnprintf(buffer, kMaxSprintfBytes, format, args);
  }
  va_end(args);
  return written;
}

char* HostStrcpyEntry(char* buffer, const char* text) {
  if (Host* host = ActiveHost()) {
    return host->OnHostStrcpy(buffer, text);
  }
  return buffer != nullptr && text != nullptr ? std::strcpy(buffer, text) : nullptr;
}

}  // namespace

HostInteract MakeInteract() {
  return HostInteract{&AddParamEntry, &CheckAbortEntry, &ReportProgressEntry,
                      &CheckoutParamEntry, &CheckinParamEntry};
}

HostUtilities MakeUtilities() {
  return HostUtilities{&CopyPixelsEntry,    &NewHandleEntry,   &LockHandleEntry,
                       &UnlockHandleEntry,  &DisposeHandleEntry, &HostCosEntry,
                       &HostSqrtEntry,      &HostSprintfEntry, &HostStrcpyEntry};
}

void RegisterHost(Host* host) {
  std::lock_guard lock(gHostsMutex);
  gLiveHosts.push_back(host);
}

void UnregisterHost(Host* host) {
  std::lock_guard lock(gHostsMutex);
  std::erase(gLiveHosts, host);
}

Host* ActiveHost() {
  if (tSendingHost != nullptr) {
    return tSendingHost;
  }
  std::lock_guard lock(gHostsMutex);
  return gLiveHosts.empty() ? nullptr : gLiveHosts.back();
}

ScopedActiveHost::ScopedActiveHost(Host* host) : previous_(tSendingHost) {
  tSendingHost = host;
}

ScopedActiveHost::~ScopedActiveHost() {
  tSendingHost = previous_;
}

}  // namespace hostsim::detail
