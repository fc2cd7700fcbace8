// How the command and every adapter tell that the plug-in refused a command:
// the code and, when the plug-in asked for it to be shown, its message.
#pragma once

#include <cstdint>
#include <string>

#include "abi/host_abi.h"

namespace brivane_host {

// "WHO failed WHAT with code CODE", then ": <message>" when the plug-in
// asked for its message to be shown and left one, its line breaks as spaces.
std::string PluginRefusal(const std::string& who, const std::string& what, int32_t code, const HostOutput& output);

}  // namespace brivane_host
