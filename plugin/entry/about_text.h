// The about command: the effect's about text, composed into HostOutput::message.
#pragma once

#include <cstdint>

#include "abi/host_abi.h"

namespace brivane {

// The maker's line of the about text.
inline constexpr char kCopyrightLine[] = "Copyright 2026 the Brivane developers.";

// Writes the about text, followed by whatever the host left in message, into
// message, cut to 255 characters. Sets no outFlags bit. Returns 0.
int32_t ComposeAboutText(const HostInput& input, HostOutput& output);

}  // namespace brivane
