#include "platform/cleanup_registry.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/cli_error.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace brivane_cli {
namespace {

// A signal handler reaches nothing but globals: these tables are the
// command's only ones besides the interrupt flag.
constexpr size_t kPathSlots = 64;    // a few per output at once, with room for parallel frames
constexpr size_t kPathBytes = 4096;  // PATH_MAX on Linux, with its terminating zero
constexpr size_t kChildSlots = 16;

enum SlotState : int { kFree, kFilling, kLive, kClaimed };

struct PathSlot {
  std::atomic<int> state{kFree};
  char path[kPathBytes];
};

PathSlot gPaths[kPathSlots];
std::atomic<int> gChildren[kChildSlots];

static_assert(std::atomic<int>::is_always_lock_free, "the handler needs lock-free atomics");

void RemoveNow(const char* path) {
#ifdef _WIN32
  // Paths are UTF-8; a fixed buffer, as everywhere in the handler.
  wchar_t wide[kPathBytes];
  if (MultiByteToWideChar(CP_UTF8, 0, path, -1, wide, static_cast<int>(kPathBytes)) > 0) DeleteFileW(wide);
#else
  ::unlink(path);
#endif
}

void EndChildrenNow() {
#ifndef _WIN32
  int pids[kChildSlots];
  for (size_t i = 0; i < kChildSlots; ++i) {
    pids[i] = gChildren[i].load();
    if (pids[i] > 0 && ::kill(-pids[i], SIGKILL) != 0) ::kill(pids[i], SIGKILL);  // its whole process group
  }
  // Gone before its files are removed: a child still running could create
  // its output after the name was unlinked.
  for (size_t i = 0; i < kChildSlots; ++i) {
    if (pids[i] > 0) ::waitpid(pids[i], nullptr, 0);
  }
#endif
}

}  // namespace

TemporaryPathSlot::TemporaryPathSlot(const char* path) : index_(kPathSlots) {
  const size_t length = std::strlen(path);
  if (length >= kPathBytes) throw CliError("cannot write '" + std::string(path) + "': the path is too long");
  for (size_t i = 0; i < kPathSlots; ++i) {
    int expected = kFree;
    if (gPaths[i].state.compare_exchange_strong(expected, kFilling)) {
      std::memcpy(gPaths[i].path, path, length + 1);
      gPaths[i].state.store(kLive);
      index_ = i;
      return;
    }
  }
  throw CliError("cannot write '" + std::string(path) + "': too many files are being written at once");
}

TemporaryPathSlot::~TemporaryPathSlot() {
  int expected = kLive;
  if (gPaths[index_].state.compare_exchange_strong(expected, kFree)) return;
  // A handler on another thread has claimed the slot and is ending the
  // process: the path must stay readable until it has.
  for (;;) std::this_thread::yield();
}

void RegisterChild(int pid) {
  for (std::atomic<int>& slot : gChildren) {
    int expected = 0;
    if (slot.compare_exchange_strong(expected, pid)) return;
  }
  throw CliError("cannot start another program: too many are running");
}

void UnregisterChild(int pid) {
  for (std::atomic<int>& slot : gChildren) {
    int expected = pid;
    if (slot.compare_exchange_strong(expected, 0)) return;
  }
}

void CleanUpAndExitNow(int exitCode) {
  EndChildrenNow();
  for (PathSlot& slot : gPaths) {
    int expected = kLive;
    if (slot.state.compare_exchange_strong(expected, kClaimed)) RemoveNow(slot.path);
  }
  std::_Exit(exitCode);
}

}  // namespace brivane_cli
