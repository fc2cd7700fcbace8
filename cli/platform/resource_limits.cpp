#include "platform/resource_limits.h"

namespace brivane_cli {

std::string ThreadStartFailure(size_t index, size_t count, const std::string& reason) {
  std::string line = "cannot start rendering thread " + std::to_string(index + 1) + " of " + std::to_string(count) +
                     " (--jobs): " + reason;
  const std::string limits = ThreadLimitNote();
  line += limits.empty() ? "; the system has no room for more threads" : "; " + limits + " is reached";
  return line + ": lower --jobs" + (limits.empty() ? "" : " or raise the limit");
}

}  // namespace brivane_cli
