// The stand-in host: owns the records, buffers and memory handles, answers the
// plug-in's callbacks, keeps slider tracks, logs every callback, fails calls
// on demand and notices misuse.
//
// Callbacks of the utility table that carry no effectRef (NewHandle, the
// handle calls, HostCos, HostSqrt, HostSprintf, HostStrcpy) are answered by
// the host that is sending a command on the calling thread; outside a
// command, by the most recently constructed live Host.
#pragma once

#include <array>
#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "abi/host_abi.h"
#include "params/slider_table.h"
#include "hostsim/host_error.h"
#include "hostsim/keyframes.h"
#include "hostsim/pixel_buffer.h"
#include "hostsim/plugin_library.h"

namespace hostsim {

// The code the host's own callbacks return for a malformed call (unknown
// parameter index, foreign effectRef, mismatched CopyPixels buffers, ...).
inline constexpr int32_t kHostBadCallCode = 1001;

// Sizes above this are refused by NewHandle (it returns null).
inline constexpr uint64_t kMaxHandleBytes = uint64_t{1} << 30;

// HostSprintf writes at most this many bytes (NUL included); a longer result
// writes an empty string, records a problem and returns -1. The callback has
// no buffer size, so this bound only stops runaway formats.
inline constexpr size_t kMaxSprintfBytes = 4096;

struct FrameTiming {
  int32_t currentTime = 0;
  int32_t timeStep = 1;
  int32_t localTimeStep = 1;
  uint32_t timeScale = 24;
  int32_t shutterAngle = 0;  // signed 16.16
  int32_t quality = 1;
  HostRational downsampleX{1, 1};
  HostRational downsampleY{1, 1};
  HostRational pixelAspect{1, 1};
};

enum class Callback {
  AddParam,
  CheckAbort,
  ReportProgress,
  CheckoutParam,
  CheckinParam,
  CopyPixels,
  NewHandle,
  LockHandle,
  UnlockHandle,
  DisposeHandle,
  HostCos,
  HostSqrt,
  HostSprintf,
  HostStrcpy
};
inline constexpr size_t kCallbackCount = 14;

const char* CallbackName(Callback callback);

// One logged callback. args:
//   AddParam {index, paramId}; CheckAbort {}; ReportProgress {done, total};
//   CheckoutParam {index, time, timeStep, timeScale}; CheckinParam {index};
//   CopyPixels {width, height, bits per channel of the source, then of the
//   destination; a null world adds nothing}; NewHandle {size};
//   LockHandle/UnlockHandle/DisposeHandle
//   {handle id, 0 for a handle the host does not know}; HostCos/HostSqrt
//   {} (logged only with SetLogMathCalls); HostSprintf/HostStrcpy {} with
//   the text written in `text`.
// `result` is the code the host answered (0 where the callback returns none).
struct CallEntry {
  Callback callback;
  std::vector<int64_t> args;
  int64_t result = 0;
  std::string text;
  std::string ToString() const;  // e.g. "CheckoutParam(2, 100, 100, 2400)"
};

class Host {
 public:
  // The library must outlive the host. effectRef is the Host itself.
  explicit Host(PluginLibrary& library);
  // Frees every block. Unreported problems and leaks are written to stderr
  // unless SetReportOnDestruction(false).
  ~Host();

  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  HostInput& input() { return input_; }
  HostOutput& output() { return output_; }
  const HostInput& input() const { return input_; }
  const HostOutput& output() const { return output_; }
  PluginLibrary& library() { return library_; }

  // Calls MainEntry with the host's records as they stand.
  int32_t Send(HostCommand command, ParamRecord** params = nullptr, PixelWorld* out = nullptr);

  // The commands as a host sends them. Each clears outFlags and message
  // first (so they tell what this command said); the instance commands carry
  // output().sequenceData into input().sequenceData before sending.
  int32_t About();
  int32_t GlobalSetup();
  int32_t ParamSetup();  // forgets earlier declarations first
  int32_t SequenceSetup();
  int32_t SequenceResetup();
  int32_t SequenceSetdown();

  // Fills the time, scale and quality fields of input() from `timing`, builds
  // the parameter array (index 0 the layer, then the slider table's sliders at currentTime),
  // carries the sequence handle and sends the render command with `out`.
  // Throws HostError when a slider has neither a declaration nor a track.
  int32_t Render(const FrameTiming& timing, PixelBuffer& layer, PixelBuffer& out);

  // Copies of the records AddParam received, in order.
  const std::vector<ParamRecord>& declaredParams() const { return declared_; }

  // Slider tracks, index 1..brivane::kSliderCount. After ParamSetup a slider without a track of
  // its own follows Constant(its declared defaultValue).
  void SetSlider(int index, SliderTrack track);
  int32_t SliderRawAt(int index, int32_t time) const;  // throws HostError if unknown

  // Fault injection: the k-th call (1-based, counted from now) of `callback`
  // answers `code` and has no other effect. NewHandle and LockHandle answer
  // null, HostStrcpy null, HostCos/HostSqrt the number `code`, UnlockHandle
  // and DisposeHandle do nothing. A refused CheckoutParam leaves the record
  // as it was; checking that record in afterwards is no problem.
  void FailCall(Callback callback, int k, int32_t code);
  void ClearFailures();

  // While *flag is true, CheckAbort and ReportProgress answer `code`.
  void SetCancelFlag(const std::atomic<bool>* flag, int32_t code);
  void SetProgressObserver(std::function<void(int32_t done, int32_t total)> observer);

  // The call log since the last ClearCalls. CountCalls counts HostCos and
  // HostSqrt too, which are logged only when SetLogMathCalls(true).
  const std::vector<CallEntry>& calls() const { return calls_; }
  void ClearCalls();
  size_t CountCalls(Callback callback) const;
  void SetLogMathCalls(bool on) { logMathCalls_ = on; }
  // Off: calls are still counted but not stored, so that a long-running
  // host (the command line, rendering far into a timeline) keeps no log
  // that grows with every integrated frame.
  void SetLogCalls(bool on) { logCalls_ = on; }

  // Misuse noticed as it happens: double dispose, use of a disposed or
  // unknown handle, unlock of an unlocked handle, dispose of a locked handle,
  // checkin of a record never checked out, foreign effectRef, malformed
  // CopyPixels, runaway HostSprintf. Leaks (live handles, checkouts never
  // checked in) join it only through CheckLeaks(), since both are legitimate
  // while the plug-in is working.
  std::vector<std::string> Problems() const { return problems_; }
  // Appends one problem per live handle and per outstanding checkout (once
  // each) and returns Problems().
  std::vector<std::string> CheckLeaks();
  void ClearProblems();
  void SetReportOnDestruction(bool on) { reportOnDestruction_ = on; }

  // Handles: NewHandle blocks start filled with 0xCD (so a missing
  // initialisation shows); a disposed handle's slot stays known and holds
  // null, so a later use is reported instead of touching freed memory.
  size_t LiveHandles() const;
  int OutstandingCheckouts() const;
  std::vector<std::string> LeakReport() const;  // one line per live handle

  // The block behind a live handle of this host, for tests; null otherwise.
  void* BlockOf(MemHandle handle) const;

  // Implementation of the callbacks (the C entry points forward here).
  struct Handle;
  int32_t OnAddParam(void* effectRef, int32_t index, const ParamRecord* record);
  int32_t OnCheckAbort(void* effectRef);
  int32_t OnReportProgress(void* effectRef, int32_t done, int32_t total);
  int32_t OnCheckoutParam(void* effectRef, int32_t index, int32_t time, int32_t timeStep,
                          uint32_t timeScale, ParamRecord* record);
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
  struct Failure {
    Callback callback;
    uint64_t atCall;  // value of totalCalls_ at which it fires
    int32_t code;
  };
  struct Checkout {
    ParamRecord* record;
    int32_t index;
    int32_t time;
    bool refused;
    bool leakReported = false;
  };

  // Counts the call and answers whether an injected failure fires (code set).
  bool CountAndCheckFailure(Callback callback, int32_t* code);
  CallEntry& Log(Callback callback, std::vector<int64_t> args);
  bool CheckEffectRef(void* effectRef, Callback callback);
  void AddProblem(std::string problem);
  Handle* FindHandle(MemHandle handle) const;
  int32_t CancelCode() const;
  void FillParamRecord(int32_t index, int32_t time, ParamRecord* record) const;
  void ClearAnswer();

  PluginLibrary& library_;
  HostUtilities utilities_{};
  HostInput input_{};
  HostOutput output_{};
  int32_t serviceBrokerStandIn_ = 0;  // input_.serviceBroker points here

  std::vector<ParamRecord> declared_;
  std::map<int, SliderTrack> tracks_;
  PixelWorld currentLayer_{};  // the layer of the render being sent
  std::array<ParamRecord, brivane::kParamCount> renderRecords_{};
  std::array<ParamRecord*, brivane::kParamCount> renderParams_{};

  std::vector<std::unique_ptr<Handle>> handles_;  // never shrinks: disposed slots stay known
  uint64_t nextHandleId_ = 1;
  std::vector<Checkout> checkouts_;

  std::vector<Failure> failures_;
  std::array<uint64_t, kCallbackCount> totalCalls_{};
  std::array<size_t, kCallbackCount> countedCalls_{};
  std::vector<CallEntry> calls_;
  CallEntry spareEntry_{Callback::CheckAbort, {}, 0, {}};  // where an unstorable entry goes
  bool logMathCalls_ = false;
  bool logCalls_ = true;

  const std::atomic<bool>* cancelFlag_ = nullptr;
  int32_t cancelCode_ = 0;
  std::function<void(int32_t, int32_t)> progressObserver_;

  std::vector<std::string> problems_;
  bool reportOnDestruction_ = true;
};

}  // namespace hostsim
