// Starting an external program with an argument list (never through a
// shell), talking to it over pipes, and collecting its exit status.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/owned_descriptor.h"

namespace brivane_cli {

// The name under which a child reads the file passed in Options::passedFile.
inline constexpr const char* kPassedFileName = "/dev/fd/3";

// The full path of `name` found on PATH, if it is there and executable.
std::optional<std::string> FindOnPath(const std::string& name);

class ChildProcess {
 public:
  struct Options {
    bool pipeStdin = false;   // we write the child's standard input
    bool pipeStdout = false;  // we read the child's standard output
    // An open file of ours the child gets as its descriptor 3
    // (kPassedFileName), so that it reads the file we checked, not
    // whatever its name leads to by the time it opens it.
    int passedFile = -1;
  };

  // Starts `program` (a path) with `args` (argv[1..]). The child runs in its
  // own process group, so Ctrl-C at the terminal reaches only us and we
  // decide what becomes of it. Its standard error goes to a private
  // temporary file whose last line explains a failure.
  ChildProcess(const std::string& program, const std::vector<std::string>& args, Options options);
  ~ChildProcess();  // a child still running is killed and reaped
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Writes all of `bytes`; false when the child no longer reads.
  bool WriteAll(const void* bytes, size_t size);
  // Reads up to `size` bytes, stopping early only at end of output.
  size_t ReadFully(void* bytes, size_t size);
  // Everything the child still writes, up to end of output.
  std::string ReadRest();
  void CloseStdin();

  // Waits for the child: its exit code, or 128 + the signal that ended it.
  int Wait();
  // Ends the child at once and reaps it.
  void Kill();

  // The last non-empty line the child wrote to standard error.
  std::string LastErrorLine() const;

 private:
  int pid_ = -1;
  OwnedDescriptor stdin_;
  OwnedDescriptor stdout_;
  OwnedDescriptor stderr_;  // the unlinked temporary file, read back
  std::optional<int> status_;
};

}  // namespace brivane_cli
