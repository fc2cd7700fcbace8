#include "interrupt.h"

#include <csignal>

namespace brivane_cli {
namespace {

// A signal handler can reach nothing but globals: the command line's only ones.
std::atomic<bool> gInterrupted{false};
std::atomic<int> gSignal{SIGINT};

extern "C" void OnInterrupt(int signal) {
  gSignal.store(signal);
  gInterrupted.store(true);
}

}  // namespace

const std::atomic<bool>& InstallInterruptHandler() {
  std::signal(SIGINT, OnInterrupt);
#ifdef SIGTERM
  std::signal(SIGTERM, OnInterrupt);
#endif
#ifdef SIGPIPE
  // A video encoder that dies shows up as a failed write, not as our death.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  return gInterrupted;
}

int InterruptExitCode() { return 128 + gSignal.load(); }

}  // namespace brivane_cli
