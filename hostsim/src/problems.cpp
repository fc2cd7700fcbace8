// The stand-in host's problem list: each malformed call the host noticed,
// told in one line.
#include "hostsim/host.h"

namespace hostsim {

namespace {

using brivane_host::Misuse;

std::string HandleName(const brivane_host::CallbackCall& call) { return "handle #" + std::to_string(call.args[0]); }

std::string Describe(const brivane_host::CallbackCall& call, const Misuse& misuse) {
  const std::string name = CallbackName(call.callback);
  const std::string detail = std::to_string(misuse.detail);
  switch (misuse.kind) {
    case Misuse::kForeignEffectRef: return name + " called with a foreign effectRef";
    case Misuse::kNullRecord: return name + " called with a null record";
    case Misuse::kNotAppending: return name + " with index " + detail + " instead of -1 (append)";
    case Misuse::kTooManySliders:
      return name + " beyond the host's " + std::to_string(brivane_host::kSliderCapacity) + " sliders";
    case Misuse::kUnknownParam: return name + " of unknown parameter " + detail;
    case Misuse::kCopyNullWorld: return name + " with a null world";
    case Misuse::kCopySizesDiffer: return name + " with worlds of different sizes";
    case Misuse::kCopyDepthsDiffer: return name + " with worlds of different depths";
    case Misuse::kCopyPartOfBuffer: return name + " with a rectangle that is not the whole buffer";
    case Misuse::kCopyNegativeSize: return name + " with a negative size";
    case Misuse::kCopyWithoutData: return name + " with a world without data";
    case Misuse::kNullHandle: return name + " of a null handle";
    case Misuse::kUnknownHandle: return name + " of an unknown handle";
    case Misuse::kDisposedHandle:
      return name + " of " + HandleName(call) +
             (call.callback == Callback::DisposeHandle ? ", which was already disposed" : " after it was disposed");
    case Misuse::kNotLocked: return name + " of " + HandleName(call) + ", which is not locked";
    case Misuse::kDisposedWhileLocked:
      return name + " of " + HandleName(call) + " while it is locked " + detail + " time(s)";
    case Misuse::kNullText:
      return name + " with a null buffer or " + (call.callback == Callback::HostSprintf ? "format" : "text");
    case Misuse::kTextTooLong: return name + " result of " + detail + " characters is refused";
    case Misuse::kProgressObserverThrew: return "the progress observer threw";
  }
  return name + " misused";
}

}  // namespace

void Host::Misused(const brivane_host::CallbackCall& call, const Misuse& misuse) {
  try {
    AddProblem(Describe(call, misuse));
  } catch (...) {
    // Out of memory while recording a problem: nothing better to do.
  }
}

void Host::AddProblem(std::string problem) {
  try {
    problems_.push_back(std::move(problem));
  } catch (...) {
  }
}

void Host::ClearProblems() { problems_.clear(); }

}  // namespace hostsim
