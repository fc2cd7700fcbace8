// What a failure to get memory or to start a thread ran into, for the one
// line that reports it: the limits set on this process (ulimit), which the
// machine's free memory alone does not explain.
#pragma once

#include <string>

namespace brivane_cli {

// "the address-space limit (ulimit -v) of 3.0 GiB"; empty without one.
std::string MemoryLimitNote();

// The limit a new thread most likely met: the address space its stack is
// reserved in, or the number of processes and threads (ulimit -u); empty
// when neither is set.
std::string ThreadLimitNote();

// The line for thread `index` (from 0) of `count` that could not start.
std::string ThreadStartFailure(size_t index, size_t count, const std::string& reason);

}  // namespace brivane_cli
