// The stand-in host of the tests: the production host (host/) with a checking
// layer attached through its observer seam. Every answer the plug-in gets is
// the production host's; on top, this one logs every callback, fails calls on
// demand and notices misuse and leaks. The host's own types are re-exported
// here, so that tests speak of one namespace.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "brivane_host/host.h"
#include "brivane_host/host_error.h"
#include "brivane_host/host_observer.h"
#include "brivane_host/keyframes.h"
#include "brivane_host/pixel_buffer.h"
#include "brivane_host/plugin_library.h"
#include "brivane_host/property_list.h"
#include "brivane_host/registration.h"
#include "brivane_host/slider_source.h"

namespace hostsim {

using brivane_host::Callback;
using brivane_host::CallbackName;
using brivane_host::Depth;
using brivane_host::FindProperty;
using brivane_host::FourCC;
using brivane_host::FourCCCode;
using brivane_host::FrameTiming;
using brivane_host::FullScale;
using brivane_host::HostError;
using brivane_host::kCallbackCount;
using brivane_host::Keyframe;
using brivane_host::kMaxHandleBytes;
using brivane_host::kMaxSprintfBytes;
using brivane_host::kSliderCapacity;
using brivane_host::ParsePropertyList;
using brivane_host::PixelBuffer;
using brivane_host::PluginLibrary;
using brivane_host::Property;
using brivane_host::QueryRegistration;
using brivane_host::RawFromValue;
using brivane_host::ReadPropertyListFromFile;
using brivane_host::Registration;
using brivane_host::RegistrationResult;
using brivane_host::SliderSource;
using brivane_host::SliderTrack;

inline constexpr int32_t kHostBadCallCode = brivane_host::kBadCallCode;

// A byte to fill new handle blocks with (FillNewBlocks), so that an effect
// that reads its block before writing it shows itself.
inline constexpr uint8_t kFreshBlockFill = 0xCD;

// One logged callback: its arguments as brivane_host::CallbackCall has them,
// but CheckinParam {index of the checkout it hands back, -1 for none}.
// `result` is what the host answered (the host's own answer, or the injected
// code); `text` what HostSprintf or HostStrcpy wrote.
struct CallEntry {
  Callback callback;
  std::vector<int64_t> args;
  int64_t result = 0;
  std::string text;
  std::string ToString() const;  // e.g. "CheckoutParam(2, 100, 100, 2400)"
};

class Host : public brivane_host::Host, private brivane_host::HostObserver {
 public:
  explicit Host(const PluginLibrary& library);
  // Unreported problems and leaks are written to stderr unless
  // SetReportOnDestruction(false).
  ~Host() override;

  // Fault injection: the k-th call (1-based, counted from now) of `callback`
  // answers `code` and has no other effect. NewHandle and LockHandle answer
  // null, HostStrcpy null, HostCos/HostSqrt the number `code`, UnlockHandle
  // and DisposeHandle do nothing. A refused CheckoutParam leaves the record
  // as it was; checking that record in afterwards is no problem.
  void FailCall(Callback callback, int k, int32_t code);
  void ClearFailures();

  // The call log since the last ClearCalls. CountCalls counts HostCos and
  // HostSqrt too, which are logged only when SetLogMathCalls(true).
  const std::vector<CallEntry>& calls() const { return calls_; }
  void ClearCalls();
  size_t CountCalls(Callback callback) const;
  void SetLogMathCalls(bool on) { logMathCalls_ = on; }
  // Off: calls are still counted but not stored.
  void SetLogCalls(bool on) { logCalls_ = on; }

  // New handle blocks start at zero, as the production host gives them;
  // with a fill byte they start filled with it instead (nullopt: zero again).
  void FillNewBlocks(std::optional<uint8_t> fill) { fill_ = fill; }

  // Misuse noticed as it happens: double dispose, use of a disposed or
  // unknown handle, unlock of an unlocked handle, dispose of a locked handle,
  // checkin of a record never checked out, foreign effectRef, malformed
  // CopyPixels, runaway HostSprintf, declarations beyond the host's sliders.
  // Leaks (live handles, checkouts never checked in) join it only through
  // CheckLeaks(), since both are legitimate while the plug-in is working.
  std::vector<std::string> Problems() const { return problems_; }
  // Appends one problem per live handle and per outstanding checkout (once
  // each) and returns Problems().
  std::vector<std::string> CheckLeaks();
  void ClearProblems();
  void SetReportOnDestruction(bool on) { reportOnDestruction_ = on; }

  int OutstandingCheckouts() const;
  std::vector<std::string> LeakReport() const;  // one line per live handle

 private:
  struct Failure {
    Callback callback;
    uint64_t atCall;  // value of totalCalls_ at which it fires
    int32_t code;
  };
  struct Checkout {
    const ParamRecord* record;
    int64_t index;
    int64_t time;
    bool refused;
    bool leakReported = false;
  };

  bool Intercept(const brivane_host::CallbackCall& call, int32_t* code) override;
  void Misused(const brivane_host::CallbackCall& call, const brivane_host::Misuse& misuse) override;
  void Answered(const brivane_host::CallbackCall& call, int64_t result, const char* text) override;

  // Counts the call and answers whether an injected failure fires (code set).
  bool CountAndCheckFailure(Callback callback, int32_t* code);
  CallEntry& Log(const brivane_host::CallbackCall& call);
  void AddProblem(std::string problem);
  std::vector<Checkout>::iterator LatestCheckout(const ParamRecord* record);

  std::vector<Failure> failures_;
  std::array<uint64_t, brivane_host::kCallbackCount> totalCalls_{};
  std::array<size_t, brivane_host::kCallbackCount> countedCalls_{};
  std::vector<CallEntry> calls_;
  CallEntry spareEntry_{Callback::CheckAbort, {}, 0, {}};  // where an unstorable entry goes
  CallEntry* current_ = &spareEntry_;                     // the entry of the call being answered
  bool logMathCalls_ = false;
  bool logCalls_ = true;

  std::vector<Checkout> checkouts_;
  std::vector<uint64_t> reportedLeaks_;  // handle ids CheckLeaks has reported
  std::optional<uint8_t> fill_;

  std::vector<std::string> problems_;
  bool reportOnDestruction_ = true;
};

}  // namespace hostsim
