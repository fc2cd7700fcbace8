// Ctrl-C: the signal only raises a flag. The stand-in host answers the
// plug-in's CheckAbort and ReportProgress with a non-zero code while the flag
// is up, the render loop discards the frame in progress and stops.
#pragma once

#include <atomic>

namespace brivane_cli {

// Installs the handlers (SIGINT; SIGTERM too where there is one) once and
// returns the flag they raise.
const std::atomic<bool>& InstallInterruptHandler();

// The exit code for the signal that raised the flag: 128 + its number.
int InterruptExitCode();

}  // namespace brivane_cli
