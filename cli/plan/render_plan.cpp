#include "plan/render_plan.h"

#include <limits>

#include "platform/cli_error.h"
#include "params/summation_bound.h"
#include "frames/pixel_convert.h"
#include "plan/value_ranges.h"

namespace brivane_cli {

RenderSettings ParseRenderSettings(const RenderRequest& request) {
  RenderSettings settings;
  settings.input = request.input;
  settings.out = request.out;
  if (request.out && request.out->empty()) throw UsageError("--out: the file name is empty");
  if (request.size) {
    if (request.input) throw UsageError("--size applies only to the built-in backdrop, not to --input");
    settings.size = ParseFrameSize("--size", *request.size);
  }
  if (request.maxMegapixels)
    settings.frameLimit.maxMegapixels = ParsePositiveInt32("--max-megapixels", *request.maxMegapixels);
  if (request.fps) settings.fps = ParseRate("--fps", *request.fps);
  if (request.timeScale) settings.timeScale = ParseTimeScale("--time-scale", *request.timeScale);
  if (request.frameDuration) settings.frameDuration = ParsePositiveInt32("--frame-duration", *request.frameDuration);
  if (request.layerFrameDuration)
    settings.layerFrameDuration = ParseNonZeroInt32("--layer-frame-duration", *request.layerFrameDuration);
  if (request.frames) settings.frames = ParseFrameRange("--frames", *request.frames);
  if (request.frame) {
    const int32_t frame = ParseFrameNumber("--frame", *request.frame);
    settings.frames = FrameRange{frame, frame};
  }
  if (request.shutterAngle)
    settings.shutterAngle = ParseShutterAngle("--shutter-angle", *request.shutterAngle);
  if (request.quality) settings.quality = *request.quality == "draft" ? 0 : 1;
  if (request.downsample) settings.downsample = ParseDownsample("--downsample", *request.downsample);
  if (request.pixelAspect) settings.pixelAspect = ParsePixelAspect("--pixel-aspect", *request.pixelAspect);
  if (request.depth) settings.depth = *request.depth == "16" ? brivane_host::Depth::k16 : brivane_host::Depth::k8;
  for (const auto& [index, given] : request.sliders)
    settings.sliders[index] = ParseSliderSetting(given.flag, given.text);
  settings.checksum = request.checksum;
  settings.quiet = request.quiet;
  if (request.chunk) {
    settings.chunk = ParseChunk("--chunk", *request.chunk, ProcessEnvironment);
    RequireSequenceOutput("--chunk", settings.out, settings.checksum);
  }
  settings.skipExisting = request.skipExisting;
  if (settings.skipExisting) RequireSequenceOutput("--skip-existing", settings.out, false);
  settings.checkOnly = request.checkOnly;
  return settings;
}

brivane_host::FrameTiming RenderPlan::TimingFor(int32_t frame) const {
  brivane_host::FrameTiming timing;
  // ResolvePlan checked that the last frame's time fits 32 bits.
  timing.currentTime = static_cast<int32_t>(int64_t{frame} * frameDuration);
  timing.timeStep = frameDuration;
  timing.localTimeStep = layerFrameDuration;
  timing.timeScale = timeScale;
  timing.shutterAngle = shutterAngle;
  timing.quality = quality;
  timing.downsampleX = {1, static_cast<uint32_t>(downsample.x)};
  timing.downsampleY = {1, static_cast<uint32_t>(downsample.y)};
  timing.pixelAspect = {pixelAspect.num, pixelAspect.den};
  return timing;
}

RenderPlan ResolvePlan(const RenderSettings& settings, const SourceFacts& source) {
  RenderPlan plan;
  Rate rate = source.rate.value_or(Rate{24, 1});
  if (settings.fps) rate = *settings.fps;
  if (settings.timeScale) rate.timeScale = *settings.timeScale;
  if (settings.frameDuration) rate.frameDuration = *settings.frameDuration;
  plan.timeScale = rate.timeScale;
  plan.frameDuration = rate.frameDuration;
  plan.layerFrameDuration = settings.layerFrameDuration.value_or(rate.frameDuration);

  plan.frames = settings.frames.value_or(source.frames.value_or(FrameRange{0, 0}));
  if (source.frames && (plan.frames.first < source.frames->first || plan.frames.last > source.frames->last))
    throw CliError("frames " + std::to_string(plan.frames.first) + "-" + std::to_string(plan.frames.last) +
                   " are not all in the input, which holds frames " + std::to_string(source.frames->first) +
                   "-" + std::to_string(source.frames->last));
  if (int64_t{plan.frames.last} * plan.frameDuration > std::numeric_limits<int32_t>::max())
    throw UsageError("frame " + std::to_string(plan.frames.last) + " at frame duration " +
                     std::to_string(plan.frameDuration) + " is beyond the host's 32-bit time");
  // The range's last frame sums the most; every task checks the whole range.
  const int32_t lastTime = static_cast<int32_t>(int64_t{plan.frames.last} * plan.frameDuration);
  if (!brivane::WithinSummationBound(lastTime, plan.layerFrameDuration))
    throw UsageError("frame " + std::to_string(plan.frames.last) + " is " +
                     std::to_string(brivane::SampledFrameCount(lastTime, plan.layerFrameDuration)) +
                     " layer frames from time 0, " + brivane::kSummationBoundReason);
  // Every task checks the whole range above, then keeps its own block.
  plan.requestedFrames = plan.frames;
  if (settings.chunk) {
    const std::optional<FrameRange> block = BlockOfRange(plan.frames, *settings.chunk);
    plan.emptyBlock = !block;
    if (block) plan.frames = *block;
  }

  plan.shutterAngle = settings.shutterAngle;
  plan.quality = settings.quality;
  plan.downsample = settings.downsample;
  plan.pixelAspect = settings.pixelAspect;
  plan.depth = settings.depth.value_or(source.sampleType == SampleType::kUInt8 ? brivane_host::Depth::k8
                                                                               : brivane_host::Depth::k16);
  plan.layerWidth = DownsampledSide(source.width, settings.downsample.x);
  plan.layerHeight = DownsampledSide(source.height, settings.downsample.y);

  for (const auto& [index, setting] : settings.sliders) {
    if (setting.keyframed) {
      std::vector<brivane_host::Keyframe> keys;
      for (const KeyframePoint& key : setting.keys) keys.push_back({key.frame, key.value});
      plan.sliders.insert_or_assign(index, brivane_host::SliderTrack::Keyframed(std::move(keys), plan.frameDuration));
    } else {
      plan.sliders.insert_or_assign(index,
                                    brivane_host::SliderTrack::Constant(brivane_host::RawFromValue(setting.constant)));
    }
  }
  return plan;
}

void ApplySliders(const RenderPlan& plan, brivane_host::Host& host) {
  for (const auto& [index, track] : plan.sliders) host.SetSlider(index, track);
}

}  // namespace brivane_cli
