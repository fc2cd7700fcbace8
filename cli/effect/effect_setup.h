// What a host does with a fresh effect instance before its first sequence:
// global setup, then parameter setup. Every instance the command makes, the
// first and each extra one of a parallel render, goes through this.
#pragma once

#include <cstdint>

#include "brivane_host/host.h"

namespace brivane_cli {

// The code the host answers CheckAbort and ReportProgress with once the
// user has pressed Ctrl-C: every instance that renders is given it with the
// run's cancel flag.
inline constexpr int32_t kUserCancelledCode = 1;

// What global setup answered (the host clears outFlags for every command,
// so it is kept from that call).
struct GlobalSetupAnswer {
  uint32_t version = 0;
  int32_t outFlags = 0;
};

// Sends global and parameter setup and returns what global setup answered.
// Throws CliError when the plug-in refuses either.
GlobalSetupAnswer SetUpEffect(brivane_host::Host& host);

}  // namespace brivane_cli
