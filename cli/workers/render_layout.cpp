#include "workers/render_layout.h"

#include <algorithm>

namespace brivane_cli {

RenderLayout LayoutFor(int64_t frameCount, int32_t jobs, bool outputToWriter, bool inputInOneOrder) {
  RenderLayout layout;
  if (outputToWriter || inputInOneOrder) {
    layout.blockFrames = kBlockFramesToWriter;
    layout.slots = std::min(frameCount, int64_t{jobs} * kSlotsPerWorker);
    return layout;
  }
  // Four blocks a worker, so that a slow one does not hold up the end, but
  // no longer than a worker's share of the results window.
  layout.slots = std::min(frameCount, std::max<int64_t>(kMaxResultsAhead, jobs));
  const int64_t fourBlocksEach = (frameCount + 4 * int64_t{jobs} - 1) / (4 * int64_t{jobs});
  layout.blockFrames = std::clamp<int64_t>(fourBlocksEach, 1, std::max<int64_t>(1, layout.slots / jobs));
  return layout;
}

}  // namespace brivane_cli
