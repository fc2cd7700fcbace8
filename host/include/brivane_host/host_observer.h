// The one seam between the host and a checking layer on top of it (the
// stand-in host of the tests). A host without an observer only answers; one
// with an observer tells it every callback, lets it answer in the host's place
// (an injected failure) and names every malformed call the host noticed. The
// observer never changes an answer the host gives itself, so a checked host
// answers the plug-in exactly as the production host does.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "abi/host_abi.h"

namespace brivane_host {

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

// One callback as the plug-in made it. args:
//   AddParam {index, paramId}; CheckAbort {}; ReportProgress {done, total};
//   CheckoutParam {index, time, timeStep, timeScale}; CheckinParam {};
//   CopyPixels {width, height, bits per channel of the source, then of the
//   destination; a null world adds nothing}; NewHandle {size};
//   LockHandle/UnlockHandle/DisposeHandle {handle id, 0 for a handle the
//   host does not know}; the maths and text calls {}.
struct CallbackCall {
  Callback callback;
  std::array<int64_t, 6> args{};
  size_t argCount = 0;
  const ParamRecord* record = nullptr;  // AddParam, CheckoutParam, CheckinParam
  MemHandle handle = nullptr;           // the handle calls; for NewHandle the one made
};

// A malformed call. The host refuses it (a code, null, nothing done) unless
// the kind says it goes on.
struct Misuse {
  enum Kind {
    kForeignEffectRef,  // effectRef is not the host sending the command
    kNullRecord,
    kNotAppending,      // AddParam index `detail` instead of -1; appended all the same
    kTooManySliders,    // AddParam beyond kSliderCapacity
    kUnknownParam,      // CheckoutParam of index `detail`, which was never declared
    kCopyNullWorld,
    kCopySizesDiffer,
    kCopyDepthsDiffer,
    kCopyPartOfBuffer,  // a rectangle that is not the whole buffer
    kCopyNegativeSize,
    kCopyWithoutData,
    kNullHandle,
    kUnknownHandle,
    kDisposedHandle,        // used (or disposed again) after it was disposed
    kNotLocked,             // unlocked more often than locked
    kDisposedWhileLocked,   // `detail` locks; disposed all the same
    kNullText,              // HostSprintf or HostStrcpy without a buffer, format or text
    kTextTooLong,           // a HostSprintf result of `detail` characters
    kProgressObserverThrew  // the host's own progress observer; the report goes on
  };
  Kind kind;
  int64_t detail = 0;
};

class HostObserver {
 public:
  // Before the host answers `call`. True answers in the host's place with
  // *code and the host does nothing else: the callback returns *code (HostCos
  // and HostSqrt as a number), null where it returns a pointer, nothing where
  // it returns nothing.
  virtual bool Intercept(const CallbackCall& call, int32_t* code) = 0;
  // A malformed call, before it is answered.
  virtual void Misused(const CallbackCall& call, const Misuse& misuse) = 0;
  // The host's own answer to a call it was left: the code returned; for
  // NewHandle the new handle's id (0 for none), for LockHandle its lock count
  // (0 when refused), for HostSprintf the length written, 0 for the rest.
  // `text` is what HostSprintf or HostStrcpy wrote, else null.
  virtual void Answered(const CallbackCall& call, int64_t result, const char* text) = 0;

 protected:
  ~HostObserver() = default;
};

}  // namespace brivane_host
