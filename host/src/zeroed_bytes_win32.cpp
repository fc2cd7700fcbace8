#include <cstdlib>
#include <new>

#include "brivane_host/zeroed_bytes.h"

namespace brivane_host {

// The heap's calloc serves every size here.
ZeroedBytes::Block ZeroedBytes::Allocate(size_t size) {
  void* data = std::calloc(size, 1);
  if (data == nullptr) throw std::bad_alloc();
  return {static_cast<uint8_t*>(data), false};
}

void ZeroedBytes::Release(uint8_t* data, size_t, bool) noexcept { std::free(data); }

}  // namespace brivane_host
