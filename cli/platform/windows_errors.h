// The errno value that says what a Windows error code means, so that a
// failure on Windows reads as it does elsewhere: a full disk is "No space
// left on device", not what the C runtime makes of it ("Invalid argument"
// under Wine, where a write that fills the disk part-way is mapped so).
#pragma once

#include <cstdint>

namespace brivane_cli {

// EIO for a code that has no closer errno value.
int ErrnoOfWindowsError(uint32_t code);

}  // namespace brivane_cli
