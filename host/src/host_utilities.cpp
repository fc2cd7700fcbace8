// The Host's answers to CheckAbort, ReportProgress and the utility table:
// pixel copies, the C library's maths and text helpers.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "brivane_host/host.h"
#include "host_callbacks.h"

namespace brivane_host {

namespace {

size_t BytesPerPixel(const PixelWorld& world) { return (world.worldFlags & kWorldFlagDeep) != 0 ? 8 : 4; }

bool CoversWhole(const HostRect* rect, const PixelWorld& world) {
  return rect == nullptr ||
         (rect->left == 0 && rect->top == 0 && rect->right == world.width && rect->bottom == world.height);
}

// Whole-buffer copies between worlds of one size and depth are what the
// effect asks for; anything else is refused, never half done.
bool CopyFault(const PixelWorld* source, const PixelWorld* destination, const HostRect* sourceRect,
               const HostRect* destinationRect, Misuse::Kind* fault) {
  if (source == nullptr || destination == nullptr) {
    *fault = Misuse::kCopyNullWorld;
  } else if (source->width != destination->width || source->height != destination->height) {
    *fault = Misuse::kCopySizesDiffer;
  } else if (BytesPerPixel(*source) != BytesPerPixel(*destination)) {
    *fault = Misuse::kCopyDepthsDiffer;
  } else if (!CoversWhole(sourceRect, *source) || !CoversWhole(destinationRect, *destination)) {
    *fault = Misuse::kCopyPartOfBuffer;
  } else if (source->width < 0 || source->height < 0) {
    *fault = Misuse::kCopyNegativeSize;
  } else if (source->width > 0 && source->height > 0 && (source->data == nullptr || destination->data == nullptr)) {
    *fault = Misuse::kCopyWithoutData;
  } else {
    return false;
  }
  return true;
}

}  // namespace

const char* CallbackName(Callback callback) {
  switch (callback) {
    case Callback::AddParam: return "AddParam";
    case Callback::CheckAbort: return "CheckAbort";
    case Callback::ReportProgress: return "ReportProgress";
    case Callback::CheckoutParam: return "CheckoutParam";
    case Callback::CheckinParam: return "CheckinParam";
    case Callback::CopyPixels: return "CopyPixels";
    case Callback::NewHandle: return "NewHandle";
    case Callback::LockHandle: return "LockHandle";
    case Callback::UnlockHandle: return "UnlockHandle";
    case Callback::DisposeHandle: return "DisposeHandle";
    case Callback::HostCos: return "HostCos";
    case Callback::HostSqrt: return "HostSqrt";
    case Callback::HostSprintf: return "HostSprintf";
    case Callback::HostStrcpy: return "HostStrcpy";
  }
  return "unknown callback";
}

int32_t Host::CancelCode() const {
  return cancelFlag_ != nullptr && cancelFlag_->load(std::memory_order_relaxed) ? cancelCode_ : 0;
}

void Host::SetCancelFlag(const std::atomic<bool>* flag, int32_t code) {
  cancelFlag_ = flag;
  cancelCode_ = code;
}

void Host::SetProgressObserver(std::function<void(int32_t done, int32_t total)> observer) {
  progressObserver_ = std::move(observer);
}

int32_t Host::OnCheckAbort(void* effectRef) {
  const CallbackCall call{Callback::CheckAbort};
  int32_t code = 0;
  if (Intercepted(call, &code)) return code;
  if (effectRef != this) return Refuse(call, Misuse::kForeignEffectRef);
  return static_cast<int32_t>(Answer(call, CancelCode()));
}

int32_t Host::OnReportProgress(void* effectRef, int32_t done, int32_t total) {
  const CallbackCall call{Callback::ReportProgress, {done, total}, 2};
  // The host's own observer hears every report, even one answered in the
  // host's place.
  if (progressObserver_) {
    try {
      progressObserver_(done, total);
    } catch (...) {
      Report(call, Misuse::kProgressObserverThrew);
    }
  }
  int32_t code = 0;
  if (Intercepted(call, &code)) return code;
  if (effectRef != this) return Refuse(call, Misuse::kForeignEffectRef);
  return static_cast<int32_t>(Answer(call, CancelCode()));
}

int32_t Host::OnCopyPixels(void* effectRef, const PixelWorld* source, PixelWorld* destination,
                           const HostRect* sourceRect, const HostRect* destinationRect) {
  CallbackCall call{Callback::CopyPixels};
  for (const PixelWorld* world : {source, static_cast<const PixelWorld*>(destination)}) {
    if (world == nullptr) continue;
    call.args[call.argCount++] = world->width;
    call.args[call.argCount++] = world->height;
    call.args[call.argCount++] = static_cast<int64_t>(BytesPerPixel(*world)) * 2;  // bits per channel
  }
  int32_t code = 0;
  if (Intercepted(call, &code)) return code;
  if (effectRef != this) return Refuse(call, Misuse::kForeignEffectRef);
  Misuse::Kind fault{};
  if (CopyFault(source, destination, sourceRect, destinationRect, &fault)) return Refuse(call, fault);
  const size_t rowBytes = static_cast<size_t>(source->width) * BytesPerPixel(*source);
  // A zero-width world may have no data at all: copy nothing through it.
  for (int32_t y = 0; rowBytes > 0 && y < source->height; ++y) {
    const auto* from = static_cast<const uint8_t*>(source->data) + int64_t{y} * source->rowBytes;
    auto* to = static_cast<uint8_t*>(destination->data) + int64_t{y} * destination->rowBytes;
    std::memmove(to, from, rowBytes);
  }
  return static_cast<int32_t>(Answer(call, kHostCodeOk));
}

// Only an observed host comes here (detail::Utilities): the maths of a host
// without an observer go straight to the C library.
double Host::ObservedMaths(Callback callback, double (*maths)(double), double x) {
  const CallbackCall call{callback};
  int32_t code = 0;
  if (Intercepted(call, &code)) return code;
  const double result = maths(x);
  Answer(call, 0);
  return result;
}

double Host::OnHostCos(double radians) {
  return ObservedMaths(Callback::HostCos, [](double x) { return std::cos(x); }, radians);
}

double Host::OnHostSqrt(double value) {
  return ObservedMaths(Callback::HostSqrt, [](double x) { return std::sqrt(x); }, value);
}

int32_t Host::OnHostSprintf(char* buffer, const char* format, va_list args) {
  const CallbackCall call{Callback::HostSprintf};
  int32_t code = 0;
  if (Intercepted(call, &code)) return code;
  if (buffer == nullptr || format == nullptr) {
    Report(call, Misuse::kNullText);
    return static_cast<int32_t>(Answer(call, -1));
  }
  int needed = 0;
  const int32_t written = detail::WriteBounded(buffer, format, args, &needed);
  if (written < 0) Report(call, Misuse::kTextTooLong, needed);
  return static_cast<int32_t>(Answer(call, written, buffer));
}

char* Host::OnHostStrcpy(char* buffer, const char* text) {
  const CallbackCall call{Callback::HostStrcpy};
  int32_t code = 0;
  if (Intercepted(call, &code)) return nullptr;
  if (buffer == nullptr || text == nullptr) {
    Report(call, Misuse::kNullText);
    Answer(call, 0);
    return nullptr;
  }
  std::memmove(buffer, text, std::strlen(text) + 1);
  Answer(call, 0, buffer);
  return buffer;
}

namespace detail {

int32_t WriteBounded(char* buffer, const char* format, va_list args, int* needed) {
  // The caller's buffer size is unknown: measure first, so that a runaway
  // format writes nothing instead of running off the end of the buffer.
  va_list measure;
  va_copy(measure, args);
  *needed = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (*needed < 0 || static_cast<size_t>(*needed) >= kMaxSprintfBytes) {
    buffer[0] = '\0';
    return -1;
  }
  return std::vsnprintf(buffer, static_cast<size_t>(*needed) + 1, format, args);
}

}  // namespace detail
}  // namespace brivane_host
