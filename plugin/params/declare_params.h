// Parameter setup: declares the effect's seven sliders through the host.
#pragma once

#include <cstdint>

#include "abi/host_abi.h"

namespace brivane {

// Appends the seven sliders with AddParam, in index order 1 to 7, and then
// sets paramCount to 8. A refused AddParam ends it at once with that code.
int32_t DeclareParams(HostInput& input, HostOutput& output);

// Copies at most 32 bytes of text into name, padding with NULs past its end,
// then puts a NUL in the last byte: a name keeps at most 31 characters.
void CopyParamName(char (&name)[32], const char* text);

}  // namespace brivane
