// Compile-time builder of a property list: a 10-byte header, then one record
// per property (vendor, key, id, data length, data), each beginning on the
// data rounded up to 4 bytes. Every number is stored little-endian, four-
// character codes included, so a code's characters appear in reverse.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "abi/plugin_facts.h"

namespace brivane {

inline constexpr uint32_t kPropertyVendor = FourCharCode("8BIM");
inline constexpr size_t kPropertyListHeaderSize = 10;
inline constexpr size_t kPropertyHeaderSize = 16;

enum class PropertyValueKind {
  kNumber32,
  kNumber16,            // 2 data bytes; the 2 bytes of rounding are not counted
  kNumberPair16,        // two 16-bit numbers
  kLengthPrefixedText,  // a length byte and the characters, zero-padded to 4, padding counted
  kTerminatedText,      // the characters and a NUL, zero-padded to 4, padding counted
};

struct PropertyEntry {
  uint32_t key;
  PropertyValueKind kind;
  uint32_t number;  // the number, or the first of the pair
  uint32_t second;  // the second of the pair
  std::string_view text;
};

constexpr PropertyEntry Number32(const char (&key)[5], uint32_t value) {
  return {FourCharCode(key), PropertyValueKind::kNumber32, value, 0, {}};
}
constexpr PropertyEntry Number16(const char (&key)[5], uint16_t value) {
  return {FourCharCode(key), PropertyValueKind::kNumber16, value, 0, {}};
}
constexpr PropertyEntry NumberPair16(const char (&key)[5], uint16_t first, uint16_t second) {
  return {FourCharCode(key), PropertyValueKind::kNumberPair16, first, second, {}};
}
constexpr PropertyEntry LengthPrefixedText(const char (&key)[5], std::string_view text) {
  return {FourCharCode(key), PropertyValueKind::kLengthPrefixedText, 0, 0, text};
}
constexpr PropertyEntry TerminatedText(const char (&key)[5], std::string_view text) {
  return {FourCharCode(key), PropertyValueKind::kTerminatedText, 0, 0, text};
}

constexpr size_t RoundUpTo4(size_t length) { return (length + 3) / 4 * 4; }

// The length field of a property: the data bytes it counts.
constexpr size_t PropertyDataLength(const PropertyEntry& entry) {
  switch (entry.kind) {
    case PropertyValueKind::kNumber32:
    case PropertyValueKind::kNumberPair16:
      return 4;
    case PropertyValueKind::kNumber16:
      return 2;
    case PropertyValueKind::kLengthPrefixedText:
      return RoundUpTo4(1 + entry.text.size());
    case PropertyValueKind::kTerminatedText:
      return RoundUpTo4(entry.text.size() + 1);
  }
  return 0;
}

// A length byte holds at most 255 characters.
template <size_t Count>
constexpr bool TextsFitTheirLengthByte(const PropertyEntry (&entries)[Count]) {
  for (const PropertyEntry& entry : entries) {
    if (entry.kind == PropertyValueKind::kLengthPrefixedText && entry.text.size() > 255) {
      return false;
    }
  }
  return true;
}

template <size_t Count>
constexpr size_t PropertyListSize(const PropertyEntry (&entries)[Count]) {
  size_t size = kPropertyListHeaderSize;
  for (const PropertyEntry& entry : entries) {
    size += kPropertyHeaderSize + RoundUpTo4(PropertyDataLength(entry));
  }
  return size;
}

namespace property_list_detail {

template <size_t Size>
struct ByteWriter {
  std::array<uint8_t, Size> bytes{};
  size_t at = 0;

  constexpr void Put16(uint32_t value) {
    bytes[at++] = static_cast<uint8_t>(value & 0xFF);
    bytes[at++] = static_cast<uint8_t>((value >> 8) & 0xFF);
  }
  constexpr void Put32(uint32_t value) {
    Put16(value & 0xFFFF);
    Put16(value >> 16);
  }
  constexpr void PutText(std::string_view text) {
    for (char c : text) bytes[at++] = static_cast<uint8_t>(c);
  }
  // The array starts zeroed, so padding is a matter of moving on.
  constexpr void SkipTo(size_t offset) { at = offset; }
};

}  // namespace property_list_detail

template <size_t Size, size_t Count>
constexpr std::array<uint8_t, Size> BuildPropertyList(const PropertyEntry (&entries)[Count]) {
  property_list_detail::ByteWriter<Size> out;
  out.Put16(1);
  out.Put32(0);
  out.Put32(static_cast<uint32_t>(Count));
  for (const PropertyEntry& entry : entries) {
    const size_t length = PropertyDataLength(entry);
    out.Put32(kPropertyVendor);
    out.Put32(entry.key);
    out.Put32(0);  // id
    out.Put32(static_cast<uint32_t>(length));
    const size_t dataStart = out.at;
    switch (entry.kind) {
      case PropertyValueKind::kNumber32:
        out.Put32(entry.number);
        break;
      case PropertyValueKind::kNumber16:
        out.Put16(entry.number);
        break;
      case PropertyValueKind::kNumberPair16:
        out.Put16(entry.number);
        out.Put16(entry.second);
        break;
      case PropertyValueKind::kLengthPrefixedText:
        out.bytes[out.at++] = static_cast<uint8_t>(entry.text.size());
        out.PutText(entry.text);
        break;
      case PropertyValueKind::kTerminatedText:
        out.PutText(entry.text);
        break;  // the NUL is the first zero byte of the padding
    }
    out.SkipTo(dataStart + RoundUpTo4(length));
  }
  return out.bytes;
}

}  // namespace brivane
