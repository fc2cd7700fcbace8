// What the host hands the plug-in in one render run, decided from the
// command line and the input alone, so that anyone can reproduce a frame:
//   frame n renders at currentTime n * D, timeStep D, localTimeStep L,
//   timeScale S; sliders are raw 16.16 llround(V * 65536) (saturated), or
//   keyframes interpolated linearly in p = time / D; shutterAngle is
//   llround(DEG / 360 * 65536); quality 1 (high) or 0 (draft); downsample
//   factors 1/NX and 1/NY over a layer of ceil(W/NX) x ceil(H/NY) pixels.
#pragma once

#include <cstdint>
#include <map>
#include <optional>

#include "farm/chunk.h"
#include "brivane_host/host.h"
#include "values/frame_limit.h"
#include "images/image.h"
#include "plan/render_request.h"
#include "values/value_parsing.h"

namespace brivane_cli {

// Every flag of the request, parsed and checked; nothing opened yet.
struct RenderSettings {
  std::optional<std::string> input;
  std::optional<std::string> out;
  std::optional<FrameSize> size;
  FrameLimit frameLimit;
  std::optional<Rate> fps;
  std::optional<uint32_t> timeScale;
  std::optional<int32_t> frameDuration;
  std::optional<int32_t> layerFrameDuration;
  std::optional<FrameRange> frames;
  int32_t shutterAngle = 0;
  int32_t quality = 1;
  DownsampleFactors downsample;
  Ratio pixelAspect;
  std::optional<brivane_host::Depth> depth;
  std::map<int, SliderSetting> sliders;
  bool checksum = false;
  bool quiet = false;
  std::optional<ChunkChoice> chunk;
  bool skipExisting = false;
  bool checkOnly = false;
};

// Throws a usage CliError naming the first flag that is wrong.
RenderSettings ParseRenderSettings(const RenderRequest& request);

// What the plan needs to know of the input.
struct SourceFacts {
  int32_t width = 0;
  int32_t height = 0;
  SampleType sampleType = SampleType::kUInt8;
  std::optional<FrameRange> frames;  // the frames a sequence or video holds
  std::optional<Rate> rate;          // a video's own rate
};

struct RenderPlan {
  FrameRange frames;
  uint32_t timeScale = 24;
  int32_t frameDuration = 1;
  int32_t layerFrameDuration = 1;
  int32_t shutterAngle = 0;
  int32_t quality = 1;
  DownsampleFactors downsample;
  Ratio pixelAspect;
  brivane_host::Depth depth = brivane_host::Depth::k8;
  int32_t layerWidth = 0;
  int32_t layerHeight = 0;
  // The sliders the command line sets, by index; the others keep their
  // declared defaults.
  std::map<int, brivane_host::SliderTrack> sliders;
  // With --chunk: `frames` is this task's block of `requestedFrames`; when
  // the block is empty, nothing is rendered and `frames` is not used.
  FrameRange requestedFrames;
  bool emptyBlock = false;

  // Up to 2^31 (frames 0 to 2147483647): beyond int32.
  int64_t FrameCount() const { return int64_t{frames.last} - frames.first + 1; }
  brivane_host::FrameTiming TimingFor(int32_t frame) const;
  Rate rate() const { return {timeScale, frameDuration}; }
};

// Throws a CliError when the settings and the input do not fit together
// (a frame the input lacks, a host time beyond 32 bits).
RenderPlan ResolvePlan(const RenderSettings& settings, const SourceFacts& source);

// Gives the host the plan's slider tracks.
void ApplySliders(const RenderPlan& plan, brivane_host::Host& host);

}  // namespace brivane_cli
