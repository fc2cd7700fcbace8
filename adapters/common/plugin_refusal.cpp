#include "brivane_adapters/plugin_refusal.h"

#include <cstring>

namespace brivane_adapters {

std::string PluginRefusal(const std::string& who, const std::string& what, int32_t code, const HostOutput& output) {
  std::string line = who + " failed " + what + " with code " + std::to_string(code);
  if ((output.outFlags & kOutFlagShowMessage) != 0) {
    const std::string message(output.message, strnlen(output.message, sizeof output.message));
    if (!message.empty()) line += ": " + message;
  }
  return line;
}

}  // namespace brivane_adapters
