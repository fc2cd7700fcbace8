#include "workers/instance_budget.h"

#include <algorithm>

#include "workers/layer_feed.h"
#include "workers/render_layout.h"

namespace brivane_cli {

namespace {

int32_t SampleBytes(SampleType type) {
  switch (type) {
    case SampleType::kUInt8: return 1;
    case SampleType::kUInt16: return 2;
    case SampleType::kFloat: break;
  }
  return 4;
}

}  // namespace

InstanceShape InstanceShapeOf(const RenderPlan& plan, const FrameSource& source, bool output) {
  InstanceShape shape;
  shape.framePixels = int64_t{plan.layerWidth} * plan.layerHeight;
  shape.frameSampleBytes = plan.depth == brivane_host::Depth::k16 ? 2 : 1;
  shape.output = output;
  shape.inputPixels = int64_t{source.width()} * source.height();
  shape.inputSampleBytes = SampleBytes(source.sampleType());
  shape.movingInput = source.frames().has_value();
  return shape;
}

int64_t InstanceBytes(const InstanceShape& shape) {
  const int64_t frameBytes = shape.framePixels * 4 * shape.frameSampleBytes;
  const int64_t frames = 2 + (shape.output ? 1 + kSlotsPerWorker : 0);
  const int64_t inputFrames = shape.movingInput ? kDecodedFramesPerWorker : 0;
  return frames * frameBytes + inputFrames * shape.inputPixels * 4 * shape.inputSampleBytes;
}

uint64_t MemoryBudget(uint64_t physicalBytes) { return physicalBytes == 0 ? kUnknownMemoryBudget : physicalBytes / 2; }

int32_t DefaultJobs(int64_t frameCount, uint32_t cores, int64_t bytesPerInstance, uint64_t budgetBytes,
                    int32_t maxJobs) {
  int64_t jobs = std::min<int64_t>(std::max<uint32_t>(cores, 1), frameCount);
  if (bytesPerInstance > 0)
    jobs = std::min<int64_t>(jobs, static_cast<int64_t>(std::min<uint64_t>(budgetBytes / static_cast<uint64_t>(bytesPerInstance), INT32_MAX)));
  return static_cast<int32_t>(std::clamp<int64_t>(jobs, 1, maxJobs));
}

}  // namespace brivane_cli
