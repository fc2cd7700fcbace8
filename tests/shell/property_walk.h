// A deliberately simple reader of property-list bytes for the tests: walks
// the properties either the right way (data length rounded up to 4) or the
// naive way (raw length), and says where it ended up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

struct WalkedProperty {
  size_t offset;
  uint32_t vendor;
  uint32_t key;
  uint32_t id;
  uint32_t length;
};

struct PropertyWalk {
  uint32_t declaredCount = 0;
  std::vector<WalkedProperty> properties;
  size_t end = 0;          // offset after the last property read
  bool overran = false;    // a property header or its data ran past the bytes
};

inline uint32_t ReadLittle32(std::span<const uint8_t> bytes, size_t at) {
  return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
         static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

inline PropertyWalk WalkProperties(std::span<const uint8_t> bytes, bool roundLengthUp) {
  PropertyWalk walk;
  if (bytes.size() < 10) {
    walk.overran = true;
    return walk;
  }
  walk.declaredCount = ReadLittle32(bytes, 6);
  size_t at = 10;
  for (uint32_t i = 0; i < walk.declaredCount; ++i) {
    if (at + 16 > bytes.size()) {
      walk.overran = true;
      break;
    }
    WalkedProperty property{at, ReadLittle32(bytes, at), ReadLittle32(bytes, at + 4),
                            ReadLittle32(bytes, at + 8), ReadLittle32(bytes, at + 12)};
    const size_t step = roundLengthUp ? (size_t{property.length} + 3) / 4 * 4 : property.length;
    walk.properties.push_back(property);  // kept even when misread, to show where it went
    if (step > bytes.size() - at - 16) {
      walk.overran = true;
      break;
    }
    at += 16 + step;
  }
  walk.end = at;
  return walk;
}
