#include "platform/interrupt.h"

#include <csignal>
#include <cstdio>

#include "platform/cleanup_registry.h"

#ifdef _WIN32
#include <io.h>
#define BRIVANE_WRITE_STDERR(text, size) ::_write(2, text, size)
#define BRIVANE_ISATTY ::_isatty
#else
#include <unistd.h>
#define BRIVANE_WRITE_STDERR(text, size) ::write(2, text, size)
#define BRIVANE_ISATTY ::isatty
#endif

namespace brivane_cli {
namespace {

// A signal handler can reach nothing but globals: the command line's only
// ones, with the tables in cleanup_registry.cpp.
std::atomic<bool> gInterrupted{false};
std::atomic<int> gFirstSignal{0};
// Told once, before any signal: isatty is not for a handler to call.
std::atomic<bool> gStderrIsTerminal{false};

template <size_t N>
void WriteStderr(const char (&text)[N]) {
  const auto written = BRIVANE_WRITE_STDERR(text, N - 1);
  static_cast<void>(written);
}

// A frame may run for long before the plug-in next checks for an abort:
// the user hears at once that the first signal was taken.
void SayStopping(int signal) {
  // On a terminal the progress bar, or the ^C, holds the line.
  if (gStderrIsTerminal.load()) WriteStderr("\n");
  if (signal == SIGINT)
    WriteStderr("brivane: interrupted: stopping once the frame in progress ends, without writing it "
                "(Ctrl-C again stops at once)\n");
  else
    WriteStderr("brivane: terminated: stopping once the frame in progress ends, without writing it "
                "(a second signal stops at once)\n");
}

extern "C" void OnInterrupt(int signal) {
#ifdef _WIN32
  // The Windows runtime resets a handler to the default before calling it.
  std::signal(signal, OnInterrupt);
#endif
  int none = 0;
  if (gFirstSignal.compare_exchange_strong(none, signal)) {
    gInterrupted.store(true);
    SayStopping(signal);
    return;
  }
  WriteStderr("brivane: interrupted again: stopping at once\n");
  CleanUpAndExitNow(128 + gFirstSignal.load());
}

}  // namespace

const std::atomic<bool>& InstallInterruptHandler() {
  gStderrIsTerminal.store(BRIVANE_ISATTY(2) != 0);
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
