// The preview command's flags as the user typed them, and the CLI11 wiring
// that fills them. The input, size and rate reach the renders exactly as the
// render command's --input, --size and --fps, through its own parsers.
#pragma once

#include <optional>
#include <string>

namespace CLI {
class App;
}

namespace brivane_cli {

struct PreviewRequest {
  std::optional<std::string> input{};
  std::optional<std::string> size{};
  std::optional<std::string> fps{};
  std::optional<std::string> port{};
  bool open = false;
};

void AddPreviewOptions(CLI::App& preview, PreviewRequest& request);

}  // namespace brivane_cli
