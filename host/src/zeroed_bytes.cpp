#include "brivane_host/zeroed_bytes.h"

#include <cstring>
#include <utility>

namespace brivane_host {

ZeroedBytes::ZeroedBytes(size_t size) {
  if (size == 0) return;
  const Block block = Allocate(size);
  data_ = block.data;
  size_ = size;
  mapped_ = block.mapped;
}

ZeroedBytes::~ZeroedBytes() {
  if (data_ != nullptr) Release(data_, size_, mapped_);
}

ZeroedBytes::ZeroedBytes(const ZeroedBytes& other) : ZeroedBytes(other.size_) {
  if (size_ > 0) std::memcpy(data_, other.data_, size_);
}

ZeroedBytes& ZeroedBytes::operator=(const ZeroedBytes& other) {
  if (this != &other) *this = ZeroedBytes(other);
  return *this;
}

ZeroedBytes::ZeroedBytes(ZeroedBytes&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, false)) {}

ZeroedBytes& ZeroedBytes::operator=(ZeroedBytes&& other) noexcept {
  if (this != &other) {
    if (data_ != nullptr) Release(data_, size_, mapped_);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    mapped_ = std::exchange(other.mapped_, false);
  }
  return *this;
}

}  // namespace brivane_host
