#include "params/integrate_motion.h"

#include "params/motion_cache.h"
#include "params/motion_rates.h"
#include "params/sample_param.h"
#include "params/slider_table.h"
#include "params/slider_value.h"
#include "params/wrapping_time.h"
#include "raster/truncate.h"

namespace brivane {

namespace {

struct MotionSums {
  double speed;
  double frequency;
};

// An empty cache never continues: the first render of an instance sums from
// time 0, so a frame looks the same whether it is rendered alone or in order.
bool ContinuesCache(const MotionCache& cache, int32_t currentTime, int32_t step) {
  return cache.cachedTime != kEmptyCacheTime &&
         cache.cachedTime == WrappingSubtract(currentTime, step);
}

// floor(T / L), taken from the truncated quotient.
int32_t FloorToInt32(double quotient) {
  int32_t whole = TruncateToInt32(quotient);
  if (quotient < static_cast<double>(whole) && whole != INT32_MIN) whole -= 1;
  return whole;
}

// Sums every frame from time 0 to T, each frame by its value at its end, and
// the partly elapsed frame weighted by how much of it has passed.
MotionSums SumFromTimeZero(const FrameTime& time, const HostInput& input) {
  const int32_t step = time.localTimeStep;
  const double quotient = static_cast<double>(time.currentTime) / static_cast<double>(step);
  const int32_t wholeFrames = FloorToInt32(quotient);
  const double frameFraction = quotient - static_cast<double>(wholeFrames);

  MotionSums sums{0.0, 0.0};
  int32_t sampleTime = 0;
  for (int32_t frame = 0; frame < wholeFrames; ++frame) {
    sampleTime = WrappingAdd(sampleTime, step);
    sums.speed += SampleParam(input, kParamIndexSpeed, sampleTime, step, time.timeScale);
    sums.frequency += SampleParam(input, kParamIndexFrequency, sampleTime, step, time.timeScale);
  }
  if (frameFraction > 0.0) {
    sampleTime = WrappingAdd(sampleTime, step);
    sums.speed += SampleParam(input, kParamIndexSpeed, sampleTime, step, time.timeScale) * frameFraction;
    sums.frequency +=
        SampleParam(input, kParamIndexFrequency, sampleTime, step, time.timeScale) * frameFraction;
  }
  return sums;
}

}  // namespace

int32_t IntegrateMotion(const FrameTime& time, double speed, double frequency,
                        const HostInput& input, HostOutput& output, MotionValues& motion) {
  MotionCache& cache = *FindMotionCache(output.sequenceData);

  MotionSums sums;
  if (ContinuesCache(cache, time.currentTime, time.localTimeStep)) {
    sums.speed = speed + cache.speedSum;
    sums.frequency = frequency + cache.frequencySum;
  } else {
    sums = SumFromTimeZero(time, input);
  }

  if (const int32_t code = input.interact.CheckAbort(input.effectRef); code != 0) return code;

  cache.cachedTime = time.currentTime;
  cache.speedSum = sums.speed;
  cache.frequencySum = sums.frequency;

  const double step = static_cast<double>(time.localTimeStep);
  const double scale = static_cast<double>(time.timeScale);
  motion.fallOffset = ((sums.speed * kFallPerSpeedSecond) * step) / scale;
  motion.swayPhase = ((sums.frequency * kTwoPi) * step) / scale;
  return kHostCodeOk;
}

}  // namespace brivane
