// The C entry points the effect calls back, and the choice of the host that
// answers them: the one sending a command on the calling thread.
#pragma once

#include <cstdarg>

#include "abi/host_abi.h"

namespace brivane_host {

class Host;

namespace detail {

HostInteract Interact();
// The utility table of a host: with `observed` false the maths go straight
// to the C library, since they are called for every flake and a host without
// an observer has nothing to add to them.
HostUtilities Utilities(bool observed);

// What HostSprintf writes: the formatted text when it needs fewer than
// kMaxSprintfBytes bytes, else an empty string (-1). *needed is the length
// the format asked for (negative for a format the C library refused).
int32_t WriteBounded(char* buffer, const char* format, va_list args, int* needed);

// The host sending a command on this thread, or null.
Host* SendingHost();
// Makes `host` the sending host of this thread; returns the one before.
Host* SwapSendingHost(Host* host);

}  // namespace detail
}  // namespace brivane_host
