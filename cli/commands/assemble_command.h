// `brivane assemble`: joins a finished image sequence (the frames a render
// farm's tasks wrote) into one video, encoded exactly as `brivane render
// --out VIDEO` encodes it: the same encoder and settings, fed the same 8-bit
// frames, so a shot assembled from lossless frames equals the video a single
// render writes. Every frame is checked to be there and readable before the
// encoder starts; the video appears whole or not at all.
#pragma once

#include <atomic>
#include <optional>
#include <string>

namespace CLI {
class App;
}

namespace brivane_cli {

struct AssembleRequest {
  std::string pattern;                // "snow.%04d.png"
  std::optional<std::string> frames;  // "A-B" or "N"; default: the frames on disk
  std::optional<std::string> fps;     // "N[/M]"; default 24
  std::string out;                    // the video
  bool quiet = false;
  bool checkOnly = false;             // check the command line, read no frame, write nothing
};

void AddAssembleOptions(CLI::App& assemble, AssembleRequest& request);

// Returns the exit code; failures throw CliError.
int RunAssembleCommand(const AssembleRequest& request, const std::atomic<bool>& cancelled);

}  // namespace brivane_cli
