#include "preview/preview_request.h"

#include <CLI/CLI.hpp>

namespace brivane_cli {
namespace {

void AddText(CLI::App& app, const std::string& flag, std::optional<std::string>& target, const std::string& typeName,
             const std::string& help) {
  app.add_option_function<std::string>(
         flag, [&target](const std::string& value) { target = value; }, help)
      ->type_name(typeName);
}

}  // namespace

void AddPreviewOptions(CLI::App& preview, PreviewRequest& request) {
  AddText(preview, "-i,--input", request.input, "FILE",
          "Still image, image sequence (plate.%04d.png or plate.####.png) or video to preview over, as render "
          "--input takes it. Default: the built-in backdrop");
  AddText(preview, "--size", request.size, "WxH", "Size of the built-in backdrop (default 1920x1080)");
  AddText(preview, "--fps", request.fps, "N[/M]",
          "Frame rate of the preview, its playback and its command line. Default 24, or the input video's rate");
  AddText(preview, "--port", request.port, "N",
          "Port on 127.0.0.1 to serve the page on (default: any free port)");
  preview.add_flag("--open", request.open, "Open the page in the desktop's browser (xdg-open)");
}

}  // namespace brivane_cli
