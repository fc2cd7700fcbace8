// The C entry points that the plug-in calls and the choice of the host that
// answers them.
#pragma once

#include "abi/host_abi.h"

namespace hostsim {

class Host;

namespace detail {

HostInteract MakeInteract();
HostUtilities MakeUtilities();

// Live hosts, newest last; the fallback for calls made outside a command.
void RegisterHost(Host* host);
void UnregisterHost(Host* host);

// The host that answers a callback on this thread: the one sending a command
// here, else the newest live host, else null.
Host* ActiveHost();

// Makes `host` the active host of this thread for one command.
class ScopedActiveHost {
 public:
  explicit ScopedActiveHost(Host* host);
  ~ScopedActiveHost();
  ScopedActiveHost(const ScopedActiveHost&) = delete;
  ScopedActiveHost& operator=(const ScopedActiveHost&) = delete;

 private:
  Host* previous_;
};

}  // namespace detail
}  // namespace hostsim
