// PLACEHOLDER until the motion cache lands.
#include "params/motion_cache.h"

int32_t SequenceSetup(HostInput&, HostOutput&) { return 0; }
int32_t SequenceResetup(HostInput&, HostOutput&) { return 0; }
int32_t SequenceSetdown(HostInput&, HostOutput&) { return 0; }
