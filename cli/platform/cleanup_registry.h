// What a run must undo if it is ended at once from a signal handler: the
// temporary files it has under way and the child processes it started. A
// handler may do nothing but async-signal-safe work, so both live in
// fixed-size tables of preformatted entries guarded by atomics; no lock, no
// allocation, and registering never waits for the handler.
#pragma once

#include <cstddef>

namespace brivane_cli {

// Where a temporary file's path is kept until it is renamed or removed.
// Register before the file is created, unregister once it is gone or renamed:
// then removing every registered path never misses a file.
class TemporaryPathSlot {
 public:
  // Throws CliError when the path is too long or too many files are pending.
  explicit TemporaryPathSlot(const char* path);
  ~TemporaryPathSlot();
  TemporaryPathSlot(const TemporaryPathSlot&) = delete;
  TemporaryPathSlot& operator=(const TemporaryPathSlot&) = delete;

 private:
  size_t index_;
};

// Child processes by pid; each leads its own process group. Unregister only
// once the child has exited but before it is reaped, so that the pid cannot
// meanwhile name another process.
void RegisterChild(int pid);
void UnregisterChild(int pid);

// From a signal handler: kills every registered child's process group and
// waits for it, removes every registered temporary file, and ends the
// process with `exitCode` without running destructors or exit handlers.
[[noreturn]] void CleanUpAndExitNow(int exitCode);

}  // namespace brivane_cli
