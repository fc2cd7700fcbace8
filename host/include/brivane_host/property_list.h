// Reads the plug-in's property list out of the library file and parses it.
//
// Layout (all numbers little-endian): a 10-byte header (uint16 1, uint32 0,
// uint32 count), then `count` properties, each uint32 vendor, uint32 key,
// uint32 id, uint32 length, `length` data bytes, then zero bytes up to a
// multiple of 4 that the length does not count.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "brivane_host/host_error.h"

namespace brivane_host {

struct Property {
  uint32_t vendor = 0;
  uint32_t key = 0;
  uint32_t id = 0;
  std::vector<uint8_t> data;
};

// The raw property-list bytes stored in the library file (on Linux: the ELF
// section named ".pipl"). Throws HostError when the file cannot be read, is
// not a library of the expected format, or carries no property list.
std::vector<uint8_t> ReadPropertyListFromFile(const std::string& libraryPath);

// Parses property-list bytes, stepping from property to property by the data
// length rounded up to 4. Throws HostError when the header is wrong, a
// property runs past the end, the padding is not zero, or the bytes do not end
// exactly after the last property.
std::vector<Property> ParsePropertyList(std::span<const uint8_t> bytes);

// A four-character code as text, first character from the most significant
// byte: FourCC(0x6B696E64) == "kind". Bytes outside printable ASCII are shown
// as \xNN.
std::string FourCC(uint32_t code);

// The inverse of FourCC for a four-character text; throws HostError otherwise.
uint32_t FourCCCode(const std::string& text);

// The first property with this key, or null.
const Property* FindProperty(const std::vector<Property>& properties, uint32_t key);

}  // namespace brivane_host
