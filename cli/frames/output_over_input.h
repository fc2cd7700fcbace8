// A run never writes over what it reads: an output that would replace an
// input file is refused before anything is read. Names are compared as the
// files they lead to, so a link, a hard link, another spelling of the path
// or a second pattern naming the same files is caught too.
#pragma once

#include <optional>
#include <string>

#include "values/value_parsing.h"

namespace brivane_cli {

// Throws a usage CliError when a file the output `out` would write (the
// frames of `frames` for a sequence) is one that the run reads from `input`
// (a still, a video, or the frames of `frames` of a sequence). Without
// `frames`, a sequence input's frames are all its files, a still's frame 0,
// and a video's any frame.
void RefuseOutputOverInput(const std::optional<std::string>& input, const std::optional<std::string>& out,
                           std::optional<FrameRange> frames);

}  // namespace brivane_cli
