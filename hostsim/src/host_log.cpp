// The Host's call log, injected failures and problem list.
#include "hostsim/host.h"

#include <stdexcept>

namespace hostsim {

namespace {

size_t Slot(Callback callback) {
  return static_cast<size_t>(callback);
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

std::string CallEntry::ToString() const {
  std::string text = CallbackName(callback);
  text += "(";
  for (size_t i = 0; i < args.size(); ++i) {
    text += (i == 0 ? "" : ", ") + std::to_string(args[i]);
  }
  text += ")";
  if (!this->text.empty()) {
    text += " \"" + this->text + "\"";
  }
  return text;
}

void Host::FailCall(Callback callback, int k, int32_t code) {
  if (k < 1) {
    throw HostError("FailCall needs k >= 1 (the k-th call from now), got " + std::to_string(k));
  }
  failures_.push_back({callback, totalCalls_[Slot(callback)] + static_cast<uint64_t>(k), code});
}

void Host::ClearFailures() {
  failures_.clear();
}

bool Host::CountAndCheckFailure(Callback callback, int32_t* code) {
  const uint64_t call = ++totalCalls_[Slot(callback)];
  for (auto it = failures_.begin(); it != failures_.end(); ++it) {
    if (it->callback == callback && it->atCall == call) {
      *code = it->code;
      failures_.erase(it);
      return true;
    }
  }
  return false;
}

// The callbacks must never throw into the plug-in, so a log entry that cannot
// be stored (out of memory, or logging switched off) lands in a spare entry
// instead.
CallEntry& Host::Log(Callback callback, std::vector<int64_t> args) {
  ++countedCalls_[Slot(callback)];
  if (!logCalls_) {
    spareEntry_ = CallEntry{callback, {}, 0, {}};
    return spareEntry_;
  }
  try {
    calls_.push_back(CallEntry{callback, std::move(args), 0, {}});
    return calls_.back();
  } catch (...) {
    spareEntry_ = CallEntry{callback, {}, 0, {}};
    return spareEntry_;
  }
}

void Host::ClearCalls() {
  calls_.clear();
  countedCalls_.fill(0);
}

size_t Host::CountCalls(Callback callback) const {
  return countedCalls_[Slot(callback)];
}

void Host::AddProblem(std::string problem) {
  try {
    problems_.push_back(std::move(problem));
  } catch (...) {
    // Out of memory while recording a problem: nothing better to do.
  }
}

void Host::ClearProblems() {
  problems_.clear();
}

}  // namespace hostsim
