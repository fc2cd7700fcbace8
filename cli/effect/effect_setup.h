// What a host does with a fresh effect instance before its first sequence:
// global setup, then parameter setup. Every instance the command makes, the
// first and each extra one of a parallel render, goes through this.
#pragma once

#include "hostsim/host.h"
#include "commands/info_command.h"

namespace brivane_cli {

// Keeps counts but no call log (a frame far into the timeline integrates
// every frame before it), sends global and parameter setup and returns what
// global setup answered. Throws CliError when the plug-in refuses either.
GlobalSetupAnswer SetUpEffect(hostsim::Host& host);

}  // namespace brivane_cli
