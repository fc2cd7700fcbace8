// Runs the built brivane program with an argument list (no shell) and
// collects its exit code, stdout and stderr; and a scratch folder per test.
#pragma once

#include <signal.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace cli_test {

struct RunResult {
  int exitCode = -1;  // the exit code, or 128 + the signal that ended it
  std::string out;
  std::string err;
  long maxResidentKb = 0;  // the program's peak resident memory
  bool hung = false;       // killed by the hang guard (RunOptions::hangGuardSeconds)
};

// How long a run with `signalWhen` may take before it counts as hung.
inline constexpr int kSignalHangGuardSeconds = 300;

struct RunOptions {
  std::map<std::string, std::string> env;  // variables set or replaced
  // Called repeatedly while the program runs, with the stdout so far, until
  // it returns true; then `signal` is sent to the program.
  std::function<bool(const std::string& outSoFar)> signalWhen;
  int signal = SIGINT;
  std::string workingFolder = {};  // where the program starts; empty: ours
  std::string stdoutTo = {};       // a file standard output goes to instead of being captured
  // When not 0: a program still running after this many seconds is killed
  // and the result says it hung, so that a hang fails a test instead of
  // stalling the suite. With `signalWhen`, kSignalHangGuardSeconds unless given.
  int hangGuardSeconds = 0;
};

// Runs `program` (a path) with `args`.
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const RunOptions& options = {});
// Runs the built brivane program.
RunResult RunBrivane(const std::vector<std::string>& args, const RunOptions& options = {});

// A fresh folder under the system's temporary folder, removed with the object.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  // The names of the files in the folder, sorted.
  std::vector<std::string> Files() const;

 private:
  std::string path_;
};

std::vector<std::string> Lines(const std::string& text);

// The bytes of a file (none when it cannot be read), and a file made of `bytes`.
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);

}  // namespace cli_test
