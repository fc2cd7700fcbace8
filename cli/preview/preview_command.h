// `brivane preview`: serves a page on 127.0.0.1 that shows the plug-in's
// frames over the input as the sliders move, and writes them as the
// command lines that render exactly those frames. Runs until Ctrl-C.
#pragma once

#include <atomic>
#include <iosfwd>

#include "brivane_host/host.h"
#include "preview/preview_request.h"

namespace brivane_cli {

// The host has had global and parameter setup. The page's address goes to
// `out`, one line. Returns the exit code; failures throw CliError.
int RunPreviewCommand(brivane_host::Host& host, const PreviewRequest& request, const std::atomic<bool>& cancelled,
                      std::ostream& out);

}  // namespace brivane_cli
