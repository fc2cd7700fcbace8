// Windows sets no such limits on a process: a failure is the machine's own.
#include "platform/resource_limits.h"

namespace brivane_cli {

std::string MemoryLimitNote() { return ""; }

std::string ThreadLimitNote() { return ""; }

}  // namespace brivane_cli
