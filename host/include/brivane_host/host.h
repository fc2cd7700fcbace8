// The production host for one instance of the effect: owns the records,
// memory handles and slider values, sends the commands and answers the
// effect's callbacks. The command line and every adapter run on it; the
// stand-in host of the tests is this host with an observer attached
// (host_observer.h). Without an observer it keeps no log and a render takes
// nothing from the heap.
//
// Callbacks go to the host sending a command on the calling thread, so
// instances on different threads never cross. One made outside a command has
// no host: those with an effectRef answer kBadCallCode, NewHandle and
// LockHandle answer null, UnlockHandle and DisposeHandle do nothing, and the
// maths and text helpers compute as always. A real host answers a stray call
// no better: it cannot tell which instance it belongs to, and guessing would
// hand one thread's handles to another thread's host.
#pragma once

#include <array>
#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "brivane_host/host_observer.h"
#include "brivane_host/pixel_buffer.h"
#include "brivane_host/plugin_library.h"
#include "brivane_host/slider_source.h"
#include "abi/host_abi.h"
#include "params/slider_table.h"

namespace brivane_host {

// What the host's callbacks answer a malformed call with (unknown parameter
// index, foreign effectRef, mismatched CopyPixels worlds, ...).
inline constexpr int32_t kBadCallCode = 1001;

// The sliders a host keeps, the effect's as its slider table lists them: a
// further AddParam is refused.
inline constexpr int kSliderCapacity = brivane::kSliderCount;

// NewHandle refuses blocks above this size.
inline constexpr uint64_t kMaxHandleBytes = uint64_t{1} << 30;

// HostSprintf writes at most this many bytes (NUL included); a longer result
// writes an empty string and returns -1. The callback has no buffer size, so
// this bound only stops runaway formats.
inline constexpr size_t kMaxSprintfBytes = 4096;

// Until a caller says otherwise the host describes frame 0 of a 24 fps clip
// (one time unit a frame, 24 a second), the rate `brivane render` defaults
// to. Every real host and adapter passes its own rate with each frame.
inline constexpr uint32_t kDefaultTimeScale = 24;

// What the host hands the effect for one frame besides pixels and sliders.
struct FrameTiming {
  int32_t currentTime = 0;
  int32_t timeStep = 1;
  int32_t localTimeStep = 1;
  uint32_t timeScale = kDefaultTimeScale;
  int32_t shutterAngle = 0;  // signed 16.16, 1.0 = one whole frame
  int32_t quality = 1;       // 1 high, 0 draft
  HostRational downsampleX{1, 1};
  HostRational downsampleY{1, 1};
  HostRational pixelAspect{1, 1};
};

class Host {
 public:
  // The library must outlive the host. effectRef is the Host itself.
  explicit Host(const PluginLibrary& library);
  // Frees every block the effect left behind.
  virtual ~Host();

  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  const PluginLibrary& library() const { return library_; }
  HostInput& input() { return input_; }
  HostOutput& output() { return output_; }
  const HostInput& input() const { return input_; }
  const HostOutput& output() const { return output_; }

  // Calls MainEntry with the host's records as they stand.
  int32_t Send(HostCommand command, ParamRecord** params = nullptr, PixelWorld* out = nullptr);

  // The commands as a host sends them. Each clears outFlags and message first
  // (so they tell what this command said); the instance commands carry
  // output().sequenceData into input().sequenceData before sending.
  int32_t About();
  int32_t GlobalSetup();
  int32_t ParamSetup();  // forgets earlier declarations first
  int32_t SequenceSetup();
  int32_t SequenceResetup();
  int32_t SequenceSetdown();

  // Fills the time, scale and quality fields of input() from `timing` and
  // sends the render command: index 0 is `layer`, 1..N the N declared
  // sliders with their values at timing.currentTime, as a real host hands
  // over what was declared; the entries past them are null, one at least.
  // Both worlds stay the caller's. A sampler that throws for the current time
  // leaves by the same exception, before anything is sent.
  int32_t Render(const FrameTiming& timing, const PixelWorld& layer, PixelWorld& out);
  int32_t Render(const FrameTiming& timing, const PixelBuffer& layer, PixelBuffer& out) {
    return Render(timing, layer.world(), out.world());
  }

  // Copies of the records AddParam received, in order: slider i is entry i-1.
  const std::vector<ParamRecord>& declaredParams() const { return declared_; }

  // Slider values, index 1..kSliderCapacity (HostError otherwise). A source
  // outlives ParamSetup; a slider without one follows its declared default.
  // SetSliderRaw is the constant form for a value set before every frame: it
  // takes nothing from the heap.
  void SetSlider(int index, SliderSource source);
  void SetSliderRaw(int index, int32_t raw);
  // The raw value slider `index` has at `time` in the host's current time
  // scale. Throws HostError when it has neither a source nor a declaration.
  int32_t SliderRawAt(int index, int32_t time) const;

  // While *flag is true, CheckAbort and ReportProgress answer `code`.
  void SetCancelFlag(const std::atomic<bool>* flag, int32_t code);
  // Told every ReportProgress, on the rendering thread.
  void SetProgressObserver(std::function<void(int32_t done, int32_t total)> observer);

  // Memory handles: a handle is the address of a host slot holding the
  // block's address; a new block starts at zero. A disposed handle's slot
  // stays known and holds null, so a later use is refused instead of touching
  // freed memory (the effect disposes a handle only at sequence set-down, so
  // the slots stay few).
  struct HandleFacts {
    uint64_t id;
    uint64_t size;
    int locks;
  };
  size_t LiveHandles() const;
  std::vector<HandleFacts> LiveHandleFacts() const;
  // The block behind a live handle of this host; null otherwise.
  void* BlockOf(MemHandle handle) const;

  // The checking layer's seam; null (the default) for none. The observer must
  // outlive the host or be detached first.
  void SetObserver(HostObserver* observer);

  // The callbacks (the C entry points forward here).
  int32_t OnAddParam(void* effectRef, int32_t index, const ParamRecord* record);
  int32_t OnCheckAbort(void* effectRef);
  int32_t OnReportProgress(void* effectRef, int32_t done, int32_t total);
  int32_t OnCheckoutParam(void* effectRef, int32_t index, int32_t time, int32_t timeStep, uint32_t timeScale,
                          ParamRecord* record);
  int32_t OnCheckinParam(void* effectRef, ParamRecord* record);
  int32_t OnCopyPixels(void* effectRef, const PixelWorld* source, PixelWorld* destination,
                       const HostRect* sourceRect, const HostRect* destinationRect);
  MemHandle OnNewHandle(uint64_t size);
  void* OnLockHandle(MemHandle handle);
  void OnUnlockHandle(MemHandle handle);
  void OnDisposeHandle(MemHandle handle);
  double OnHostCos(double radians);
  double OnHostSqrt(double value);
  int32_t OnHostSprintf(char* buffer, const char* format, va_list args);
  char* OnHostStrcpy(char* buffer, const char* text);

 private:
  struct Handle;

  void ClearAnswer();
  // The value and record of parameter `index` (0 the layer) at `time`.
  void FillRecord(int32_t index, int32_t time, uint32_t timeScale, ParamRecord& record) const;
  int32_t RawAt(int index, int32_t time, uint32_t timeScale) const;
  int32_t CancelCode() const;
  Handle* FindHandle(MemHandle handle) const;
  double ObservedMaths(Callback callback, double (*maths)(double), double x);

  // The observer's side of a callback; each does nothing without one.
  bool Intercepted(const CallbackCall& call, int32_t* code) const;
  int64_t Answer(const CallbackCall& call, int64_t result, const char* text = nullptr) const;
  int32_t Refuse(const CallbackCall& call, Misuse::Kind kind, int64_t detail = 0) const;
  void Report(const CallbackCall& call, Misuse::Kind kind, int64_t detail = 0) const;

  const PluginLibrary& library_;
  HostUtilities utilities_{};
  HostInput input_{};
  HostOutput output_{};
  int32_t serviceBrokerStandIn_ = 0;  // input_.serviceBroker points here
  HostObserver* observer_ = nullptr;

  std::vector<ParamRecord> declared_;  // room for kSliderCapacity, kept from the start
  std::array<SliderSource, kSliderCapacity> sources_{};
  PixelWorld currentLayer_{};  // the layer of the render being sent
  std::array<ParamRecord, kSliderCapacity + 1> renderRecords_{};
  std::array<ParamRecord*, kSliderCapacity + 2> renderParams_{};  // a null entry after the last, always

  std::vector<std::unique_ptr<Handle>> handles_;  // never shrinks: disposed slots stay known
  uint64_t nextHandleId_ = 1;

  const std::atomic<bool>* cancelFlag_ = nullptr;
  int32_t cancelCode_ = 0;
  std::function<void(int32_t, int32_t)> progressObserver_;
};

// While it lives, the callbacks made on this thread go to `host`, as they do
// while the host sends a command: for tests that call the host's tables
// directly. Scopes nest.
class CallbackScope {
 public:
  explicit CallbackScope(Host& host);
  ~CallbackScope();
  CallbackScope(const CallbackScope&) = delete;
  CallbackScope& operator=(const CallbackScope&) = delete;

 private:
  Host* previous_;
};

}  // namespace brivane_host
