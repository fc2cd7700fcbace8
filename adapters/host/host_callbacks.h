// The C entry points the effect calls back, and the choice of the host that
// answers those without an effectRef: the one sending a command on the
// calling thread.
#pragma once

#include "abi/host_abi.h"

namespace brivane_adapter {

class EffectHost;

namespace detail {

HostInteract Interact();
const HostUtilities& Utilities();

// Makes `host` the current host of this thread for one command.
class ScopedCurrentHost {
 public:
  explicit ScopedCurrentHost(EffectHost* host);
  ~ScopedCurrentHost();
  ScopedCurrentHost(const ScopedCurrentHost&) = delete;
  ScopedCurrentHost& operator=(const ScopedCurrentHost&) = delete;

 private:
  EffectHost* previous_;
};

}  // namespace detail
}  // namespace brivane_adapter
