// The one exception type of the host: a failure to load, read or
// drive the plug-in, told in one line.
#pragma once

#include <stdexcept>
#include <string>

namespace brivane_host {

class HostError : public std::runtime_error {
 public:
  explicit HostError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace brivane_host
