// How the frames of a run are spread over its workers: how long a block a
// worker takes at once, and how many frames may wait for the writer. The
// instance budget counts the same slots, so both read them here.
#pragma once

#include <cstdint>

namespace brivane_cli {

struct RenderLayout {
  int64_t blockFrames = 1;  // frames a worker renders in one go
  int64_t slots = 1;        // frames that may be ahead of the writer
};

// When the writer takes frames for an output, each worker has at most this
// many in the ring (encoded, or converted for the video encoder): the two of
// its block and one waiting to be written. The same short blocks serve an
// input read in one order.
inline constexpr int64_t kBlockFramesToWriter = 2;
inline constexpr int64_t kSlotsPerWorker = 3;
// When it takes only checksums, results (a line each) may run this far
// ahead, so that the blocks can be long.
inline constexpr int64_t kMaxResultsAhead = 4096;

// `inputInOneOrder`: the input is decoded by one reader in frame order (a
// video), which keeps only a few frames ahead, so the blocks stay short.
RenderLayout LayoutFor(int64_t frameCount, int32_t jobs, bool outputToWriter, bool inputInOneOrder = false);

}  // namespace brivane_cli
