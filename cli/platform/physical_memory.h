// The machine's memory, which bounds how many instances a render runs when
// --jobs is not given.
#pragma once

#include <cstdint>

namespace brivane_cli {

// The machine's physical memory in bytes; 0 when it cannot be told.
uint64_t PhysicalMemoryBytes();

}  // namespace brivane_cli
