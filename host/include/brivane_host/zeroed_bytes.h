// A block of bytes that starts at zero, for pixel buffers. Large blocks come
// straight from the operating system, whose fresh pages are already zero, so
// making one costs no pass over its bytes: each page is zeroed when first
// touched, by the thread that touches it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace brivane_host {

class ZeroedBytes {
 public:
  ZeroedBytes() = default;
  // `size` zero bytes; throws std::bad_alloc when there is no memory.
  explicit ZeroedBytes(size_t size);
  ~ZeroedBytes();

  ZeroedBytes(const ZeroedBytes& other);
  ZeroedBytes& operator=(const ZeroedBytes& other);
  ZeroedBytes(ZeroedBytes&& other) noexcept;
  ZeroedBytes& operator=(ZeroedBytes&& other) noexcept;

  uint8_t* data() { return data_; }
  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

 private:
  struct Block {
    uint8_t* data;
    bool mapped;  // from the operating system's page mapping, not the heap
  };
  // One platform file each (zeroed_bytes_posix.cpp, zeroed_bytes_win32.cpp).
  static Block Allocate(size_t size);
  static void Release(uint8_t* data, size_t size, bool mapped) noexcept;

  uint8_t* data_ = nullptr;
  size_t size_ = 0;
  bool mapped_ = false;
};

}  // namespace brivane_host
