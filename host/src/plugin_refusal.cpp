#include "brivane_host/plugin_refusal.h"

#include <cstring>

namespace brivane_host {

std::string PluginRefusal(const std::string& who, const std::string& what, int32_t code, const HostOutput& output) {
  std::string line = who + " failed " + what + " with code " + std::to_string(code);
  if ((output.outFlags & kOutFlagShowMessage) != 0) {
    std::string message(output.message, strnlen(output.message, sizeof output.message));
    // One line, whatever the library wrote.
    for (char& c : message)
      if (c == '\r' || c == '\n') c = ' ';
    if (!message.empty()) line += ": " + message;
  }
  return line;
}

}  // namespace brivane_host
