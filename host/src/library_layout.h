// What the two image formats' checks share: little-endian fields read from a
// library file, every range tested against the file's size before it is read.
#pragma once

#include <cstdint>
#include <string>

#include "library_file_check.h"

namespace brivane_host::layout {

// Thrown by the reader and the checks, caught by the format's entry.
struct Problem {
  std::string text;
};

class Reader {
 public:
  explicit Reader(const LibraryBytes& file) : file_(file), size_(file.size()) {}

  uint64_t size() const { return size_; }

  bool Fits(uint64_t offset, uint64_t length) const { return offset <= size_ && length <= size_ - offset; }

  // The `width`-byte (at most 8) little-endian number at `offset`, which
  // must fit.
  uint64_t Number(uint64_t offset, int width) const {
    uint8_t bytes[8] = {};
    if (!Fits(offset, static_cast<uint64_t>(width)) || !file_.Read(offset, static_cast<size_t>(width), bytes))
      throw Problem{"the file cannot be read at byte " + std::to_string(offset)};
    uint64_t value = 0;
    for (int i = width - 1; i >= 0; --i) value = value << 8 | bytes[i];
    return value;
  }

  bool StartsWith(const char* magic, int length) const {
    for (int i = 0; i < length; ++i)
      if (!Fits(static_cast<uint64_t>(i), 1) || Number(static_cast<uint64_t>(i), 1) != static_cast<uint8_t>(magic[i]))
        return false;
    return true;
  }

  // Throws unless the `length` bytes of `what` at `offset` lie inside the
  // file.
  void RequireInside(const std::string& what, uint64_t offset, uint64_t length) const {
    if (Fits(offset, length)) return;
    throw Problem{what + " (" + std::to_string(length) + " bytes at byte " + std::to_string(offset) +
                  ") lies outside the " + std::to_string(size_) + "-byte file: it is cut short or damaged"};
  }

 private:
  const LibraryBytes& file_;
  uint64_t size_;
};

// `count` entries of `entrySize` bytes, or the largest size when the product
// would overflow (so that it lies outside any file).
inline uint64_t TableBytes(uint64_t count, uint64_t entrySize) {
  return entrySize != 0 && count > UINT64_MAX / entrySize ? UINT64_MAX : count * entrySize;
}

}  // namespace brivane_host::layout
