#include <cstdlib>
#include <new>

#include "hostsim/zeroed_bytes.h"

namespace hostsim {

// The heap's calloc serves every size here.
ZeroedBytes::Block ZeroedBytes::Allocate(size_t size) {
  void* data = std::calloc(size, 1);
  if (data == nullptr) throw std::bad_alloc();
  return {static_cast<uint8_t*>(data), false};
}

void ZeroedBytes::Release(uint8_t* data, size_t, bool) noexcept { std::free(data); }

}  // namespace hostsim
