// The one kind of failure the command line reports to its user: a single line
// that names the problem, and the exit code the process ends with.
#pragma once

#include <stdexcept>
#include <string>

namespace brivane_cli {

// Exit codes of the brivane command.
enum ExitCode : int {
  kExitOk = 0,
  kExitFailure = 1,     // the input, the output or the plug-in failed
  kExitUsage = 2,       // the command line itself is wrong
  kExitInterrupted = 130,  // stopped by Ctrl-C
};

class CliError : public std::runtime_error {
 public:
  explicit CliError(const std::string& message, int exitCode = kExitFailure)
      : std::runtime_error(message), exitCode_(exitCode) {}
  int exitCode() const { return exitCode_; }

 private:
  int exitCode_;
};

// A mistake in the command line's values: same single line, usage exit code.
inline CliError UsageError(const std::string& message) { return CliError(message, kExitUsage); }

}  // namespace brivane_cli
