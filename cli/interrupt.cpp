#include "interrupt.h"

#include <csignal>
#include <cstdio>

#include "cleanup_registry.h"

#ifdef _WIN32
#include <io.h>
#define BRIVANE_WRITE_STDERR(text, size) ::_write(2, text, size)
#else
#include <unistd.h>
#define BRIVANE_WRITE_STDERR(text, size) ::write(2, text, size)
#endif

namespace brivane_cli {
namespace {

// A signal handler can reach nothing but globals: the command line's only
// ones, with the tables in cleanup_registry.cpp.
std::atomic<bool> gInterrupted{false};
std::atomic<int> gFirstSignal{0};

extern "C" void OnInterrupt(int signal) {
#ifdef _WIN32
  // The Windows runtime resets a handler to the default before calling it.
  std::signal(signal, OnInterrupt);
#endif
  int none = 0;
  if (gFirstSignal.compare_exchange_strong(none, signal)) {
    gInterrupted.store(true);
    return;
  }
  static const char kMessage[] = "brivane: interrupted again: stopping at once\n";
  const auto written = BRIVANE_WRITE_STDERR(kMessage, sizeof kMessage - 1);
  static_cast<void>(written);
  CleanUpAndExitNow(128 + gFirstSignal.load());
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

int InterruptExitCode() {
  const int signal = gFirstSignal.load();
  return 128 + (signal != 0 ? signal : SIGINT);
}

}  // namespace brivane_cli
