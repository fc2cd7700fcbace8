// One memory handle's slot and bookkeeping (shared by the Host's files).
#pragma once

#include <cstdint>
#include <memory>

#include "brivane_host/host.h"

namespace brivane_host {

struct Host::Handle {
  void* slot = nullptr;  // what the MemHandle points at: the block's address
  uint64_t id = 0;
  uint64_t size = 0;
  int locks = 0;
  bool disposed = false;
  std::unique_ptr<uint8_t[]> block;
};

}  // namespace brivane_host
