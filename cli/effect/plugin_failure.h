// What the command says when the plug-in refuses a command: every command it
// sends (setup, render, about) reports a refusal in this one form.
#pragma once

#include <cstdint>
#include <string>

#include "abi/host_abi.h"

namespace brivane_cli {

// One line for a failed plug-in command: its code and, when the plug-in asked
// for it to be shown, its message.
std::string PluginFailure(const std::string& what, int32_t code, const HostOutput& output);

}  // namespace brivane_cli
