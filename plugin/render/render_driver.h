// The render of one frame, written once for both pixel depths: copy the source,
// form the scene, bring the motion up to the current frame, run a flake loop.
#pragma once

#include <cstdint>

#include "params/frame_time.h"
#include "params/integrate_motion.h"
#include "params/motion_cache.h"
#include "params/slider_table.h"
#include "params/slider_value.h"
#include "raster/render_scale.h"
#include "render/flake_streaks.h"
#include "render/render_job.h"
#include "render/shutter_offsets.h"
#include "render/snow_scene.h"
#include "render/still_flakes.h"

namespace brivane {

inline constexpr char kCacheMissingMessage[] = "Brivane cache allocation damaged.";
inline constexpr double kFlakesPerAmount = 2.5;

// `raster` names the rasteriser form; every form gives the same bytes.
template <class Pixel>
int32_t RenderSnowAtDepth(const RenderJob& job, RasterPath raster) {
  const HostInput& input = *job.hostInput;
  HostOutput& output = *job.hostOutput;
  ParamRecord* const* params = job.params;

  SnowScene<Pixel> scene{};
  scene.scale = MakeRenderScale(input);
  scene.world = job.outputWorld;
  scene.input = &input;
  scene.highQuality = job.highQuality;
  scene.raster = raster;

  const PixelWorld& layer = params[kParamIndexLayer]->u.layer;
  scene.sceneWidth = static_cast<double>(layer.width) * scene.scale.invScaleX;
  scene.sceneHeight = static_cast<double>(layer.height) * scene.scale.invScaleY;

  // A live handle whose slot holds no block is as unusable as no handle.
  if (FindMotionCache(output.sequenceData) == nullptr) {
    input.utils->HostStrcpy(output.message, kCacheMissingMessage);
    output.outFlags |= kOutFlagShowMessage;
    return kHostCodeCacheMissing;
  }

  if (const int32_t code = input.utils->CopyPixels(input.effectRef, &layer, job.outputWorld, nullptr, nullptr);
      code != 0) {
    return code;
  }

  scene.flakeCount = SliderValue(*params[kParamIndexAmount]) * kFlakesPerAmount;
  if (scene.flakeCount <= 0.0) return kHostCodeOk;

  scene.wrapPeriod = scene.sceneHeight + scene.sceneHeight;
  scene.halfWidth = scene.sceneWidth * 0.5;
  scene.halfHeight = scene.sceneHeight * 0.5;
  scene.depthSpan = scene.sceneWidth + scene.sceneWidth;
  scene.swayAmplitude = SliderValue(*params[kParamIndexAmplitude]);
  const double flakeSize = SliderValue(*params[kParamIndexFlakeSize]);
  scene.sizeScale = flakeSize + flakeSize;
  scene.baseAlpha = BaseAlphaFromOpacity<Pixel>(SliderValue(*params[kParamIndexOpacity]));
  scene.flakeColour = WhiteAtAlpha<Pixel>(scene.baseAlpha);
  scene.depthThreshold = SliderValue(*params[kParamIndexSourceDepth]) * scene.depthSpan - scene.sceneWidth;

  const FrameTime time = ReadFrameTime(input);
  if (!IsUsableTime(time)) return kHostCodeOk;

  const double speed = SliderValue(*params[kParamIndexSpeed]);
  const double frequency = SliderValue(*params[kParamIndexFrequency]);
  scene.shutterValue = ShutterValue(time);
  if (scene.shutterValue != 0.0) {
    const ShutterOffsets shutter = MakeShutterOffsets(scene.shutterValue, time, speed, frequency);
    scene.shutterFall = shutter.fall;
    scene.shutterPhase = shutter.phase;
  }

  MotionValues motion{};
  if (const int32_t code = IntegrateMotion(time, speed, frequency, input, output, motion); code != 0) {
    return code;
  }
  scene.fallOffset = motion.fallOffset;
  scene.swayPhase = motion.swayPhase;

  if (scene.shutterValue == 0.0) return DrawStillFlakes(scene);
  return DrawFlakeStreaks(scene);
}

}  // namespace brivane
