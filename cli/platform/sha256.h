// SHA-256 of a byte buffer, as lowercase hex. The digest comes from a
// well-kept cryptographic library chosen per platform.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace brivane_cli {

std::string Sha256Hex(std::span<const uint8_t> bytes);

}  // namespace brivane_cli
