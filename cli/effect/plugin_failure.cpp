#include "effect/plugin_failure.h"

#include <cstring>

namespace brivane_cli {

std::string PluginFailure(const std::string& what, int32_t code, const HostOutput& output) {
  std::string line = "the plug-in failed " + what + " with code " + std::to_string(code);
  if ((output.outFlags & kOutFlagShowMessage) != 0) {
    std::string message(output.message, strnlen(output.message, sizeof output.message));
    for (char& c : message)
      if (c == '\r' || c == '\n') c = ' ';
    if (!message.empty()) line += ": " + message;
  }
  return line;
}

}  // namespace brivane_cli
