#include "brivane_host/property_list.h"

#include <cstdio>

#include "property_list_file.h"

namespace brivane_host {

namespace {

constexpr size_t kHeaderBytes = 10;
constexpr size_t kPropertyHeaderBytes = 16;

uint32_t ReadU32(std::span<const uint8_t> bytes, size_t at) {
  return uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 | uint32_t{bytes[at + 2]} << 16 |
         uint32_t{bytes[at + 3]} << 24;
}

uint16_t ReadU16(std::span<const uint8_t> bytes, size_t at) {
  return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

}  // namespace

std::vector<uint8_t> ReadPropertyListFromFile(const std::string& libraryPath) {
  return platform::ReadPropertyListBytes(libraryPath);
}

std::vector<Property> ParsePropertyList(std::span<const uint8_t> bytes) {
  if (bytes.size() < kHeaderBytes) {
    throw HostError("property list too short for its header: " + std::to_string(bytes.size()) +
                    " bytes");
  }
  if (ReadU16(bytes, 0) != 1 || ReadU32(bytes, 2) != 0) {
    throw HostError("property list header is not (1, 0, count)");
  }
  const uint32_t count = ReadU32(bytes, 6);
  std::vector<Property> properties;
  size_t at = kHeaderBytes;
  for (uint32_t i = 0; i < count; ++i) {
    const std::string which = "property " + std::to_string(i + 1) + " of " + std::to_string(count);
    if (bytes.size() - at < kPropertyHeaderBytes) {
      throw HostError("property list truncated: " + which + " has no complete header");
    }
    Property property;
    property.vendor = ReadU32(bytes, at);
    property.key = ReadU32(bytes, at + 4);
    property.id = ReadU32(bytes, at + 8);
    const uint32_t length = ReadU32(bytes, at + 12);
    at += kPropertyHeaderBytes;
    // Computed in 64 bits: a length near 2^32 must not wrap the rounding.
    const uint64_t padded = (uint64_t{length} + 3) & ~uint64_t{3};
    if (bytes.size() - at < padded) {
      throw HostError("property list truncated: " + which + " (" + FourCC(property.key) +
                      ") needs " + std::to_string(padded) + " bytes, " +
                      std::to_string(bytes.size() - at) + " left");
    }
    property.data.assign(bytes.begin() + static_cast<ptrdiff_t>(at),
                         bytes.begin() + static_cast<ptrdiff_t>(at + length));
    for (size_t pad = at + length; pad < at + padded; ++pad) {
      if (bytes[pad] != 0) {
        throw HostError("property list padding after " + FourCC(property.key) + " is not zero");
      }
    }
    at += static_cast<size_t>(padded);
    properties.push_back(std::move(property));
  }
  if (at != bytes.size()) {
    throw HostError("property list has " + std::to_string(bytes.size() - at) +
                    " bytes after its " + std::to_string(count) + " properties");
  }
  return properties;
}

std::string FourCC(uint32_t code) {
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const auto c = static_cast<unsigned char>(code >> shift);
    if (c >= 0x20 && c < 0x7F) {
      text += static_cast<char>(c);
    } else {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      text += escaped;
    }
  }
  return text;
}

uint32_t FourCCCode(const std::string& text) {
  if (text.size() != 4) {
    throw HostError("a four-character code needs 4 characters: '" + text + "'");
  }
  uint32_t code = 0;
  for (char c : text) {
    code = code << 8 | static_cast<unsigned char>(c);
  }
  return code;
}

const Property* FindProperty(const std::vector<Property>& properties, uint32_t key) {
  for (const Property& property : properties) {
    if (property.key == key) {
      return &property;
    }
  }
  return nullptr;
}

}  // namespace brivane_host
