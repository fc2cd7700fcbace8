// The brivane command: loads the plug-in, builds the command line from what
// the plug-in declares, and runs `render` or `info`.
#pragma once

namespace brivane_cli {

// The whole program; returns the exit code. Errors are one line on stderr.
int RunBrivane(int argc, const char* const* argv);

}  // namespace brivane_cli
