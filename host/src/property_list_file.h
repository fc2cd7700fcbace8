// Where the property list lives inside a library file depends on the
// platform's library format; each format has one file
// (property_list_file_elf.cpp, ...).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace brivane_host::platform {

// The raw property-list bytes of the library file; throws HostError.
std::vector<uint8_t> ReadPropertyListBytes(const std::string& libraryPath);

}  // namespace brivane_host::platform
