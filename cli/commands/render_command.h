// `brivane render`: --jobs effect instances, each with its own stand-in host
// and thread (sequence setup, renders of blocks of frames in ascending order,
// sequence set-down); frames read from the input, converted to the host's
// pixels, rendered by the plug-in, checksummed, and written in frame order.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <iosfwd>

#include "hostsim/host.h"
#include "plan/render_request.h"

namespace brivane_cli {

// The code the host answers CheckAbort and ReportProgress with once the
// user has pressed Ctrl-C.
inline constexpr int32_t kUserCancelledCode = 1;

struct RenderHooks {
  // After each successful render of `frame`, before it is written; called
  // on the thread of the instance that rendered it, one call at a time.
  std::function<void(int32_t frame, const hostsim::Host& host, const hostsim::PixelBuffer& layer,
                     const hostsim::PixelBuffer& out)>
      afterRender;
};

// The host has had global and parameter setup. Checksum lines go to
// `checksums`. Returns the exit code; failures throw CliError.
int RunRenderCommand(hostsim::Host& host, const RenderRequest& request, const std::atomic<bool>& cancelled,
                     std::ostream& checksums, const RenderHooks& hooks = {});

// One line for a failed plug-in command: its code and, when the plug-in asked
// for it to be shown, its message.
std::string PluginFailure(const std::string& what, int32_t code, const HostOutput& output);

}  // namespace brivane_cli
