#include <sys/resource.h>

#include <cstdio>

#include "resource_limits.h"

namespace brivane_cli {
namespace {

// The soft limit, or nothing when there is none.
bool Limit(int resource, rlim_t& value) {
  struct rlimit limit {};
  if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return false;
  value = limit.rlim_cur;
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
  std::string note = MemoryLimitNote();
  rlim_t threads = 0;
  if (Limit(RLIMIT_NPROC, threads))
    note += (note.empty() ? "" : " or ") + std::string("the limit of ") + std::to_string(threads) +
            " processes and threads (ulimit -u)";
  return note;
}

}  // namespace brivane_cli
