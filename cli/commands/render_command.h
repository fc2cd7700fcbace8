// `brivane render`: --jobs effect instances, each with its own host
// and thread (sequence setup, renders of blocks of frames in ascending order,
// sequence set-down); frames read from the input, converted to the host's
// pixels, rendered by the plug-in, checksummed, and written in frame order.
#pragma once

#include <atomic>
#include <iosfwd>

#include "brivane_host/host.h"
#include "plan/render_request.h"
#include "workers/render_hooks.h"

namespace brivane_cli {

// The host has had global and parameter setup. Checksum lines go to
// `checksums`. Returns the exit code; failures throw CliError.
int RunRenderCommand(brivane_host::Host& host, const RenderRequest& request, const std::atomic<bool>& cancelled,
                     std::ostream& checksums, const RenderHooks& hooks = {});

}  // namespace brivane_cli
