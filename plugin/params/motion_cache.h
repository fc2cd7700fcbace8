// The per-instance motion cache, kept by the host in a memory handle, and the
// three instance commands that create, re-create and free it.
#pragma once

#include <cstdint>

#include "host/host_abi.h"

int32_t SequenceSetup(HostInput& input, HostOutput& output);     // command 5
int32_t SequenceResetup(HostInput& input, HostOutput& output);   // command 6
int32_t SequenceSetdown(HostInput& input, HostOutput& output);   // command 8
