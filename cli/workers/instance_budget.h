// How many plug-in instances a render runs when --jobs is not given: one a
// core, at most one a frame, and no more than the frames they hold fit in a
// memory budget, so that a run of big frames on many cores does not take
// more memory than the machine has. An explicit --jobs N is obeyed as given.
#pragma once

#include <cstdint>

#include "frames/frame_source.h"
#include "images/image.h"
#include "plan/render_plan.h"

namespace brivane_cli {

// What one instance holds, in frames.
struct InstanceShape {
  int64_t framePixels = 0;       // the rendered frame's (the layer's) pixels
  int32_t frameSampleBytes = 1;  // 1 at depth 8, 2 at depth 16
  bool output = false;           // frames are encoded for an output
  int64_t inputPixels = 0;       // a decoded input frame's pixels
  int32_t inputSampleBytes = 1;  // 1, 2 or 4 (float)
  bool movingInput = false;      // a sequence or video: decoded for each instance
};

// The shape of an instance of `plan` over `source`.
InstanceShape InstanceShapeOf(const RenderPlan& plan, const FrameSource& source, bool output);

// The bytes one instance holds at most (every frame taken as four channels):
//  - its layer and its render buffer;
//  - with an output, the frame as file samples and the encoded frames waiting
//    for the writer, one a slot (an encoded frame taken at its raw size);
//  - with a sequence or video input, the decoded frames kept for it.
// A still or the backdrop is decoded once for all, and not counted.
int64_t InstanceBytes(const InstanceShape& shape);

// The memory the default number of instances may fill: half the physical
// memory, or 4 GiB when it cannot be told (`physicalBytes` 0).
inline constexpr uint64_t kUnknownMemoryBudget = uint64_t{4} << 30;
uint64_t MemoryBudget(uint64_t physicalBytes);

// min(cores, frames, budget / bytes per instance), at least 1 and at most
// `maxJobs`. `cores` 0 (unknown) counts as 1.
int32_t DefaultJobs(int64_t frameCount, uint32_t cores, int64_t bytesPerInstance, uint64_t budgetBytes,
                    int32_t maxJobs);

}  // namespace brivane_cli
