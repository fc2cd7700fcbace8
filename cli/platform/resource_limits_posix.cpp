#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

#include "platform/resource_limits.h"

namespace brivane_cli {
namespace {

// The soft limit, or nothing when there is none.
bool Limit(int resource, rlim_t& value) {
  struct rlimit limit {};
  if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return false;
  value = limit.rlim_cur;
  return true;
}

// Whether the address space still has room for one more thread's stack:
// the one way to tell its limit from the limit on threads, which fail a new
// thread alike.
bool RoomForAStack() {
  rlim_t stack = rlim_t{8} << 20;  // what a thread reserves when its stack is unlimited
  Limit(RLIMIT_STACK, stack);
  void* probe = ::mmap(nullptr, stack, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (probe == MAP_FAILED) return false;
  ::munmap(probe, stack);
  return true;
}

// Whether the limit on processes and threads can be what a new thread met:
// root is not held to it, and a user's tasks are among the machine's, which
// /proc/loadavg counts (its fourth field, "running/all").
bool ThreadLimitReachable(rlim_t threads) {
  if (::geteuid() == 0) return false;
  std::FILE* file = std::fopen("/proc/loadavg", "r");
  if (file == nullptr) return true;
  double load[3];
  long running = 0, all = 0;
  const int read = std::fscanf(file, "%lf %lf %lf %ld/%ld", &load[0], &load[1], &load[2], &running, &all);
  std::fclose(file);
  return read != 5 || all < 0 || static_cast<rlim_t>(all) >= threads;
}

}  // namespace

std::string MemoryLimitNote() {
  rlim_t bytes = 0;
  if (!Limit(RLIMIT_AS, bytes)) return "";
  char size[32];
  std::snprintf(size, sizeof size, "%.1f GiB", static_cast<double>(bytes) / (1024.0 * 1024.0 * 1024.0));
  return std::string("the address-space limit (ulimit -v) of ") + size;
}

std::string ThreadLimitNote() {
  const std::string memory = MemoryLimitNote();
  rlim_t threads = 0;
  const bool threadLimit = Limit(RLIMIT_NPROC, threads) && ThreadLimitReachable(threads);
  // Both fail a new thread alike; the stack probe tells them apart when
  // both could be the one, though other threads may free memory meanwhile.
  if (!memory.empty() && (!threadLimit || !RoomForAStack())) return memory;
  if (threadLimit) return "the limit of " + std::to_string(threads) + " processes and threads (ulimit -u)";
  return memory;
}

}  // namespace brivane_cli
