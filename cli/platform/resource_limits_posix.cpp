#include <sys/mman.h>
#include <sys/resource.h>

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
  if (!memory.empty() && !RoomForAStack()) return memory;
  rlim_t threads = 0;
  if (Limit(RLIMIT_NPROC, threads))
    return "the limit of " + std::to_string(threads) + " processes and threads (ulimit -u)";
  return memory;
}

}  // namespace brivane_cli
