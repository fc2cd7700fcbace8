// The stand-in host's side of the observer seam: what it logs, injects and
// keeps of each callback, and what it reports when the host closes.
#include "hostsim/host.h"

#include <algorithm>
#include <cstring>
#include <iostream>

namespace hostsim {

Host::Host(const PluginLibrary& library) : brivane_host::Host(library) { SetObserver(this); }

Host::~Host() {
  SetObserver(nullptr);
  if (!reportOnDestruction_) return;
  std::vector<std::string> lines = problems_;
  for (const std::string& leak : LeakReport()) lines.push_back("leaked " + leak);
  for (const Checkout& checkout : checkouts_) {
    if (!checkout.refused) {
      lines.push_back("parameter " + std::to_string(checkout.index) + " checked out at time " +
                      std::to_string(checkout.time) + " was never checked in");
    }
  }
  if (!lines.empty()) {
    std::cerr << "hostsim: " << lines.size() << " problem(s) when the host closed:\n";
    for (const std::string& line : lines) std::cerr << "  " << line << "\n";
  }
}

std::vector<Host::Checkout>::iterator Host::LatestCheckout(const ParamRecord* record) {
  auto latest = checkouts_.end();
  for (auto it = checkouts_.begin(); it != checkouts_.end(); ++it) {
    if (it->record == record) latest = it;
  }
  return latest;
}

bool Host::Intercept(const brivane_host::CallbackCall& call, int32_t* code) {
  brivane_host::CallbackCall logged = call;
  if (call.callback == Callback::CheckinParam) {
    const auto checkout = LatestCheckout(call.record);
    logged.args[0] = checkout != checkouts_.end() ? checkout->index : -1;
    logged.argCount = 1;
  }
  current_ = &Log(logged);
  current_->result = 0;
  current_->text.clear();
  if (!CountAndCheckFailure(call.callback, code)) return false;
  current_->result = *code;
  // The effect checks a record in even when its checkout was refused (here
  // or by the host): that checkin is no problem.
  if (call.callback == Callback::CheckoutParam && call.record != nullptr) {
    try {
      checkouts_.push_back({call.record, call.args[0], call.args[1], true});
    } catch (...) {
    }
  }
  return true;
}

void Host::Answered(const brivane_host::CallbackCall& call, int64_t result, const char* text) {
  current_->result = result;
  if (text != nullptr && current_ != &spareEntry_) {
    try {
      current_->text = text;
    } catch (...) {
    }
  }
  try {
    switch (call.callback) {
      case Callback::CheckoutParam:
        if (call.record != nullptr) {
          checkouts_.push_back({call.record, call.args[0], call.args[1], result != kHostCodeOk});
        }
        break;
      case Callback::CheckinParam:
        if (result == kHostCodeOk) {
          const auto checkout = LatestCheckout(call.record);
          if (checkout == checkouts_.end()) {
            AddProblem("CheckinParam of a record that was never checked out");
          } else {
            checkouts_.erase(checkout);
          }
        }
        break;
      case Callback::NewHandle:
        if (fill_ && call.handle != nullptr) {
          std::memset(BlockOf(call.handle), *fill_, static_cast<size_t>(call.args[0]));
        }
        break;
      default:
        break;
    }
  } catch (...) {
    // Out of memory while keeping a checkout: nothing better to do.
  }
}

int Host::OutstandingCheckouts() const {
  return static_cast<int>(std::count_if(checkouts_.begin(), checkouts_.end(),
                                        [](const Checkout& checkout) { return !checkout.refused; }));
}

std::vector<std::string> Host::LeakReport() const {
  std::vector<std::string> report;
  for (const HandleFacts& handle : LiveHandleFacts()) {
    report.push_back("handle #" + std::to_string(handle.id) + " of " + std::to_string(handle.size) +
                     " bytes, locked " + std::to_string(handle.locks) + " time(s)");
  }
  return report;
}

std::vector<std::string> Host::CheckLeaks() {
  for (const HandleFacts& handle : LiveHandleFacts()) {
    if (std::find(reportedLeaks_.begin(), reportedLeaks_.end(), handle.id) != reportedLeaks_.end()) continue;
    reportedLeaks_.push_back(handle.id);
    problems_.push_back("leaked handle #" + std::to_string(handle.id) + " of " + std::to_string(handle.size) +
                        " bytes");
  }
  for (Checkout& checkout : checkouts_) {
    if (!checkout.refused && !checkout.leakReported) {
      checkout.leakReported = true;
      problems_.push_back("parameter " + std::to_string(checkout.index) + " checked out at time " +
                          std::to_string(checkout.time) + " was never checked in");
    }
  }
  return problems_;
}

}  // namespace hostsim
