// Ctrl-C and SIGTERM. The first signal raises a flag and says so on stderr,
// once: the host answers the plug-in's CheckAbort and ReportProgress with a
// non-zero code while the flag is up, the render loop discards the frame in
// progress and stops. A second signal ends the run at once, from the handler: children
// killed, temporary files removed (see cleanup_registry.h), and the exit code
// that of the first signal.
#pragma once

#include <atomic>

namespace brivane_cli {

// Installs the handlers (SIGINT; SIGTERM too where there is one) once and
// returns the flag they raise.
const std::atomic<bool>& InstallInterruptHandler();

// The exit code for the first signal that raised the flag: 128 + its number.
int InterruptExitCode();

}  // namespace brivane_cli
