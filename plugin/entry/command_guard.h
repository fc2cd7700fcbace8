// The one guard every host command runs in: no exception ever reaches the host.
#pragma once

#include <cstdint>
#include <exception>
#include <new>

#include "abi/host_abi.h"

namespace brivane {

// An exception that carries the host code the command should end with.
// It holds no allocated text, so it can be thrown and caught without the heap
// beyond the exception object itself.
class HostCodeError : public std::exception {
 public:
  explicit HostCodeError(int32_t code) noexcept : code_(code) {}
  int32_t code() const noexcept { return code_; }
  const char* what() const noexcept override { return "host code error"; }

 private:
  int32_t code_;
};

// Runs command() and returns its code; turns what it throws into a host code:
// exhausted memory gives 4, a HostCodeError its own code, anything else 516.
template <class Command>
int32_t RunGuarded(Command&& command) noexcept {
  try {
    return command();
  } catch (const std::bad_alloc&) {
    return kHostCodeOutOfMemory;
  } catch (const HostCodeError& error) {
    return error.code();
  } catch (...) {
    return kHostCodeInternal;
  }
}

}  // namespace brivane
