// The Host's answers to CheckAbort, ReportProgress and the utility table:
// pixel copies, the C library's maths and text helpers.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "abi/pixel_depth.h"
#include "hostsim/host.h"

namespace hostsim {

namespace {

using brivane::BytesPerPixel;

bool CoversWhole(const HostRect* rect, const PixelWorld& world) {
  return rect == nullptr || (rect->left == 0 && rect->top == 0 && rect->right == world.width &&
                             rect->bottom == world.height);
}

}  // namespace

int32_t Host::CancelCode() const {
  return cancelFlag_ != nullptr && cancelFlag_->load() ? cancelCode_ : 0;
}

void Host::SetCancelFlag(const std::atomic<bool>* flag, int32_t code) {
  cancelFlag_ = flag;
  cancelCode_ = code;
}

void Host::SetProgressObserver(std::function<void(int32_t done, int32_t total)> observer) {
  progressObserver_ = std::move(observer);
}

int32_t Host::OnCheckAbort(void* effectRef) {
  CallEntry& entry = Log(Callback::CheckAbort, {});
  int32_t code = 0;
  if (CountAndCheckFailure(Callback::CheckAbort, &code)) {
    return static_cast<int32_t>(entry.result = code);
  }
  if (!CheckEffectRef(effectRef, Callback::CheckAbort)) {
    return static_cast<int32_t>(entry.result = kHostBadCallCode);
  }
  return static_cast<int32_t>(entry.result = CancelCode());
}

int32_t Host::OnReportProgress(void* effectRef, int32_t done, int32_t total) {
  CallEntry& entry = Log(Callback::ReportProgress, {done, total});
  if (progressObserver_) {
    try {
      progressObserver_(done, total);
    } catch (...) {
      AddProblem("the progress observer threw");
    }
  }
  int32_t code = 0;
  if (CountAndCheckFailure(Callback::ReportProgress, &code)) {
    return static_cast<int32_t>(entry.result = code);
  }
  if (!CheckEffectRef(effectRef, Callback::ReportProgress)) {
    return static_cast<int32_t>(entry.result = kHostBadCallCode);
  }
  return static_cast<int32_t>(entry.result = CancelCode());
}

int32_t Host::OnCopyPixels(void* effectRef, const PixelWorld* source, PixelWorld* destination,
                           const HostRect* sourceRect, const HostRect* destinationRect) {
  std::vector<int64_t> sizes;
  for (const PixelWorld* world : {source, static_cast<const PixelWorld*>(destination)}) {
    if (world == nullptr) continue;
    const int64_t bitsPerChannel = static_cast<int64_t>(BytesPerPixel(*world)) * 2;
    sizes.insert(sizes.end(), {int64_t{world->width}, int64_t{world->height}, bitsPerChannel});
  }
  CallEntry& entry = Log(Callback::CopyPixels, std::move(sizes));
  int32_t code = 0;
  if (CountAndCheckFailure(Callback::CopyPixels, &code)) {
    return static_cast<int32_t>(entry.result = code);
  }
  if (!CheckEffectRef(effectRef, Callback::CopyPixels)) {
    return static_cast<int32_t>(entry.result = kHostBadCallCode);
  }
  const char* fault = nullptr;
  if (source == nullptr || destination == nullptr) {
    fault = "a null world";
  } else if (source->width != destination->width || source->height != destination->height) {
    fault = "worlds of different sizes";
  } else if (BytesPerPixel(*source) != BytesPerPixel(*destination)) {
    fault = "worlds of different depths";
  } else if (!CoversWhole(sourceRect, *source) || !CoversWhole(destinationRect, *destination)) {
    fault = "a rectangle that is not the whole buffer";
  } else if (source->width < 0 || source->height < 0) {
    fault = "a negative size";
  } else if (source->width > 0 && source->height > 0 &&
             (source->data == nullptr || destination->data == nullptr)) {
    fault = "a world without data";
  }
  if (fault != nullptr) {
    AddProblem(std::string("CopyPixels with ") + fault);
    return static_cast<int32_t>(entry.result = kHostBadCallCode);
  }
  const size_t rowBytes = static_cast<size_t>(source->width) * BytesPerPixel(*source);
  // A zero-width world may have no data at all: copy nothing through it.
  for (int32_t y = 0; rowBytes > 0 && y < source->height; ++y) {
    const auto* from = static_cast<const uint8_t*>(source->data) + int64_t{y} * source->rowBytes;
    auto* to = static_cast<uint8_t*>(destination->data) + int64_t{y} * destination->rowBytes;
    std::memmove(to, from, rowBytes);
  }
  return 0;
}

double Host::OnHostCos(double radians) {
  // Called for every flake: counted always, logged only on request.
  if (logMathCalls_) {
    Log(Callback::HostCos, {});
  } else {
    ++countedCalls_[static_cast<size_t>(Callback::HostCos)];
  }
  int32_t code = 0;
  if (failures_.empty()) {
    ++totalCalls_[static_cast<size_t>(Callback::HostCos)];
  } else if (CountAndCheckFailure(Callback::HostCos, &code)) {
    return code;
  }
  return std::cos(radians);
}

double Host::OnHostSqrt(double value) {
  // Called for every flake: counted always, logged only on request.
  if (logMathCalls_) {
    Log(Callback::HostSqrt, {});
  } else {
    ++countedCalls_[static_cast<size_t>(Callback::HostSqrt)];
  }
  int32_t code = 0;
  if (failures_.empty()) {
    ++totalCalls_[static_cast<size_t>(Callback::HostSqrt)];
  } else if (CountAndCheckFailure(Callback::HostSqrt, &code)) {
    return code;
  }
  return std::sqrt(value);
}

int32_t Host::OnHostSprintf(char* buffer, const char* format, va_list args) {
  CallEntry& entry = Log(Callback::HostSprintf, {});
  int32_t code = 0;
  if (CountAndCheckFailure(Callback::HostSprintf, &code)) {
    return static_cast<int32_t>(entry.result = code);
  }
  if (buffer == nullptr || format == nullptr) {
    AddProblem("HostSprintf with a null buffer or format");
    return static_cast<int32_t>(entry.result = -1);
  }
  // The caller's buffer size is unknown: measure first, so that a runaway
  // format writes nothing instead of running off the end of the buffer.
  va_list measure;
  va_copy(measure, args);
  const int needed = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (needed < 0 || static_cast<size_t>(needed) >= kMaxSprintfBytes) {
    AddProblem("HostSprintf result of " + std::to_string(needed) + " characters is refused");
    buffer[0] = '\0';
    return static_cast<int32_t>(entry.result = -1);
  }
  const int written = std::vsnprintf(buffer, static_cast<size_t>(needed) + 1, format, args);
  try {
    entry.text = buffer;
  } catch (...) {
  }
  return static_cast<int32_t>(entry.result = written);
}

char* Host::OnHostStrcpy(char* buffer, const char* text) {
  CallEntry& entry = Log(Callback::HostStrcpy, {});
  int32_t code = 0;
  if (CountAndCheckFailure(Callback::HostStrcpy, &code)) {
    return nullptr;
  }
  if (buffer == nullptr || text == nullptr) {
    AddProblem("HostStrcpy with a null buffer or text");
    return nullptr;
  }
  std::memmove(buffer, text, std::strlen(text) + 1);
  try {
    entry.text = buffer;
  } catch (...) {
  }
  return buffer;
}

}  // namespace hostsim
