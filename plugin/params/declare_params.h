// Parameter setup: declares the effect's seven sliders through the host.
#pragma once

#include <cstdint>

#include "host/host_abi.h"

int32_t DeclareParams(HostInput& input, HostOutput& output);
