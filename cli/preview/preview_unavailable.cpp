// The preview for builds without its HTTP server (the Windows build).
#include "platform/cli_error.h"
#include "preview/preview_command.h"

namespace brivane_cli {

int RunPreviewCommand(brivane_host::Host&, const PreviewRequest&, const std::atomic<bool>&, std::ostream&) {
  throw CliError("brivane preview is not in this build (use the Linux build)");
}

}  // namespace brivane_cli
