// The stand-in host's call log and injected failures.
#include "hostsim/host.h"

namespace hostsim {

namespace {

size_t Slot(Callback callback) { return static_cast<size_t>(callback); }

}  // namespace

std::string CallEntry::ToString() const {
  std::string line = CallbackName(callback);
  line += "(";
  for (size_t i = 0; i < args.size(); ++i) {
    line += (i == 0 ? "" : ", ") + std::to_string(args[i]);
  }
  line += ")";
  if (!text.empty()) {
    line += " \"" + text + "\"";
  }
  return line;
}

void Host::FailCall(Callback callback, int k, int32_t code) {
  if (k < 1) {
    throw HostError("FailCall needs k >= 1 (the k-th call from now), got " + std::to_string(k));
  }
  failures_.push_back({callback, totalCalls_[Slot(callback)] + static_cast<uint64_t>(k), code});
}

void Host::ClearFailures() { failures_.clear(); }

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

// The callbacks must never throw into the plug-in, so an entry that cannot
// be stored (out of memory, or logging switched off, or a maths call not
// asked for) lands in a spare entry instead.
CallEntry& Host::Log(const brivane_host::CallbackCall& call) {
  ++countedCalls_[Slot(call.callback)];
  const bool maths = call.callback == Callback::HostCos || call.callback == Callback::HostSqrt;
  if (logCalls_ && (!maths || logMathCalls_)) {
    try {
      calls_.push_back(CallEntry{call.callback, {call.args.begin(), call.args.begin() + call.argCount}, 0, {}});
      return calls_.back();
    } catch (...) {
    }
  }
  spareEntry_.callback = call.callback;
  return spareEntry_;
}

void Host::ClearCalls() {
  calls_.clear();
  countedCalls_.fill(0);
}

size_t Host::CountCalls(Callback callback) const { return countedCalls_[Slot(callback)]; }

}  // namespace hostsim
