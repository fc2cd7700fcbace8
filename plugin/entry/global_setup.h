// The global-setup command: the effect's version word and capability flags.
#pragma once

#include <cstdint>

#include "abi/host_abi.h"

namespace brivane {

// Writes version and ORs the capability flags into outFlags, keeping the bits
// the host had set. Writes nothing else. Returns 0.
int32_t AnswerGlobalSetup(HostOutput& output);

}  // namespace brivane
