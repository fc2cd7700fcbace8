#include "frame_clock.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <numeric>

namespace brivane_frei0r {

namespace {

// Two times closer than this are one frame seen twice; gaps are measured
// only between times further apart. 0.1 ms is far below any frame period.
constexpr double kSameTimeSeconds = 1e-4;

// The rate until the times say otherwise.
constexpr FrameRate kFallbackRate{25, 1};

// The rates `auto` names first, in this order: the first at which every time
// seen is a whole frame. A rate whose frames all fall on the frames of an
// earlier one (12.5 on 25, 15 on 30) is named as that one: the same times,
// only the shutter measured in the shorter frames.
constexpr FrameRate kCommonRates[] = {{25, 1},    {30000, 1001}, {24000, 1001}, {24, 1},
                                      {30, 1},    {50, 1},       {60000, 1001}, {60, 1},
                                      {48, 1},    {120000, 1001}, {120, 1},     {100, 1}};
static_assert(std::size(kCommonRates) < 32, "one bit per common rate");

// A rate faster than this is noise in the gaps, not a frame period.
constexpr double kShortestPeriodSeconds = 1.0 / 1000.0;

// How close N/M must come to the measured rate to be its name.
constexpr double kRateTolerance = 5e-7;

// Times beyond this are not looked at for the rate (a broken host's time).
constexpr double kLongestSeconds = 1e9;

// The NTSC rates N000/1001 as users type them, each as the fraction its
// digits say (23.976 = 2997/125).
struct NtscSpelling {
  uint64_t decimalScale;
  uint64_t decimalDuration;
  uint32_t timeScale;
};
constexpr NtscSpelling kNtscSpellings[] = {
    {2997, 125, 24000}, {2997, 100, 30000}, {5994, 125, 48000}, {2997, 50, 60000}, {2997, 25, 120000}};

// A decimal this close to an NTSC rate rounds it (23.98); 24 and 30 are
// 0.1% away.
constexpr double kNearNtscTolerance = 5e-4;

// Nine decimal places at most: 10^9 is the largest power of ten a frame
// duration holds.
constexpr uint64_t kLargestDecimalDuration = 1000000000;

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

// Parses an unsigned decimal number from text[*at] on, up to `max`.
bool ParseNumber(const char* text, size_t* at, uint64_t max, uint64_t* value) {
  size_t i = *at;
  uint64_t number = 0;
  while (text[i] >= '0' && text[i] <= '9') {
    number = number * 10 + static_cast<uint64_t>(text[i] - '0');
    if (number > max) return false;
    ++i;
  }
  if (i == *at) return false;
  *at = i;
  *value = number;
  return true;
}

// The places of a decimal rate, text[at, end), after its whole part.
RateTextKind ParseDecimalRate(const char* text, size_t at, size_t end, uint64_t whole, FrameRate* rate) {
  uint64_t scale = whole;
  uint64_t duration = 1;
  for (size_t i = at; i < end; ++i) {
    if (text[i] < '0' || text[i] > '9' || duration == kLargestDecimalDuration) return RateTextKind::kInvalid;
    scale = scale * 10 + static_cast<uint64_t>(text[i] - '0');
    duration *= 10;
  }
  if (at == end || scale == 0) return RateTextKind::kInvalid;
  const uint64_t common = std::gcd(scale, duration);
  scale /= common;
  duration /= common;
  for (const NtscSpelling& ntsc : kNtscSpellings) {
    if (scale == ntsc.decimalScale && duration == ntsc.decimalDuration) {
      *rate = {ntsc.timeScale, 1001};
      return RateTextKind::kFixed;
    }
  }
  const double value = static_cast<double>(scale) / static_cast<double>(duration);
  for (const NtscSpelling& ntsc : kNtscSpellings) {
    const double meant = ntsc.timeScale / 1001.0;
    if (std::fabs(value / meant - 1.0) < kNearNtscTolerance) {
      *rate = {ntsc.timeScale, 1001};
      return RateTextKind::kNearNtsc;
    }
  }
  if (scale > std::numeric_limits<uint32_t>::max()) return RateTextKind::kInvalid;
  rate->timeScale = static_cast<uint32_t>(scale);
  rate->frameDuration = static_cast<int32_t>(duration);
  return RateTextKind::kFixed;
}

// gcd(a, b) of two positive reals that are whole multiples of one period,
// give or take `tolerance`: Euclid's algorithm, taking a remainder within
// `tolerance` of either end as none.
double ApproximateGcd(double a, double b, double tolerance) {
  if (a < b) std::swap(a, b);
  while (b > tolerance) {
    double remainder = std::fmod(a, b);
    if (b - remainder < tolerance) remainder = 0.0;
    a = b;
    b = remainder;
  }
  return a;
}

// Whether `seconds` is a whole number of frames at `rate`.
bool IsWholeFramesAt(double seconds, FrameRate rate) {
  const double frames = seconds * static_cast<double>(rate.timeScale) / static_cast<double>(rate.frameDuration);
  return std::fabs(frames - std::round(frames)) <= kRateTolerance * std::max(1.0, std::fabs(frames));
}

}  // namespace

TimeUnit ChooseTimeUnit(const char* overrideText, bool insideFfmpeg, bool* badOverride) {
  *badOverride = false;
  if (overrideText != nullptr && overrideText[0] != '\0') {
    if (std::strcmp(overrideText, "ms") == 0) return TimeUnit::kMilliseconds;
    if (std::strcmp(overrideText, "s") == 0) return TimeUnit::kSeconds;
    *badOverride = true;
  }
  return insideFfmpeg ? TimeUnit::kMilliseconds : TimeUnit::kSeconds;
}

RateTextKind ParseFrameRate(const char* text, FrameRate* rate) {
  if (text == nullptr) return RateTextKind::kAuto;
  size_t at = 0;
  while (IsSpace(text[at])) ++at;
  size_t end = std::strlen(text);
  while (end > at && IsSpace(text[end - 1])) --end;
  if (end == at || (end - at == 4 && std::strncmp(text + at, "auto", 4) == 0)) return RateTextKind::kAuto;

  uint64_t scale = 0;
  uint64_t duration = 1;
  if (!ParseNumber(text, &at, std::numeric_limits<uint32_t>::max(), &scale)) return RateTextKind::kInvalid;
  if (at < end && text[at] == '/') {
    ++at;
    if (!ParseNumber(text, &at, std::numeric_limits<int32_t>::max(), &duration)) return RateTextKind::kInvalid;
  } else if (at < end && text[at] == '.') {
    return ParseDecimalRate(text, at + 1, end, scale, rate);
  }
  if (at != end || scale == 0 || duration == 0) return RateTextKind::kInvalid;
  rate->timeScale = static_cast<uint32_t>(scale);
  rate->frameDuration = static_cast<int32_t>(duration);
  return RateTextKind::kFixed;
}

FrameRate RateFromPeriod(double seconds) {
  const double perSecond = 1.0 / seconds;
  for (const int32_t duration : {1, 1001, 1000}) {
    const double scale = std::round(perSecond * duration);
    if (scale >= 1.0 && scale <= std::numeric_limits<uint32_t>::max() &&
        std::fabs(scale / duration / perSecond - 1.0) <= kRateTolerance) {
      const auto n = static_cast<uint32_t>(scale);
      const auto common = std::gcd(n, static_cast<uint32_t>(duration));
      return {n / common, static_cast<int32_t>(duration / static_cast<int32_t>(common))};
    }
  }
  // No clean name: the nearest thousandth of a frame per second.
  const double scale = std::min(std::max(std::round(perSecond * 1000.0), 1.0), 4294967295.0);
  const auto n = static_cast<uint32_t>(scale);
  const auto common = std::gcd(n, 1000u);
  return {n / common, static_cast<int32_t>(1000u / common)};
}

RateGuess::RateGuess() : commonRates_((uint32_t{1} << std::size(kCommonRates)) - 1) {}

void RateGuess::Observe(double seconds) {
  if (!std::isfinite(seconds) || seconds < 0.0 || seconds > kLongestSeconds) return;
  for (size_t i = 0; i < std::size(kCommonRates); ++i) {
    if (!IsWholeFramesAt(seconds, kCommonRates[i])) commonRates_ &= ~(uint32_t{1} << i);
  }
  if (lastSeconds_) {
    const double gap = std::fabs(seconds - *lastSeconds_);
    if (gap >= kSameTimeSeconds) {
      const double period = period_ > 0.0 ? ApproximateGcd(period_, gap, kSameTimeSeconds) : gap;
      if (period >= kShortestPeriodSeconds) period_ = period;
    }
  }
  lastSeconds_ = seconds;

  rate_ = kFallbackRate;
  if (commonRates_ != 0) {
    rate_ = kCommonRates[std::countr_zero(commonRates_)];
  } else if (period_ > 0.0) {
    rate_ = RateFromPeriod(period_);
  }
}

bool RateGuess::SeenOneFrameApart() const {
  if (period_ <= 0.0) return false;
  const double frames = period_ * static_cast<double>(rate_.timeScale) / static_cast<double>(rate_.frameDuration);
  return frames < 1.5;
}

std::optional<int32_t> FrameAt(double seconds, FrameRate rate) {
  const double frame = seconds * static_cast<double>(rate.timeScale) / static_cast<double>(rate.frameDuration);
  const int32_t lastFrame = std::numeric_limits<int32_t>::max() / rate.frameDuration;
  if (!std::isfinite(frame) || frame < -0.5 || frame >= static_cast<double>(lastFrame) + 0.5) return std::nullopt;
  return static_cast<int32_t>(std::llround(std::max(frame, 0.0)));
}

FrameClock::Placement FrameClock::Place(double hostTime) {
  const double seconds = unit_ == TimeUnit::kMilliseconds ? hostTime / 1000.0 : hostTime;
  Placement placement;
  if (fixedRate_) {
    placement.rate = *fixedRate_;
  } else {
    guess_.Observe(seconds);
    placement.rate = guess_.rate();
    placement.rateGuessed = true;
    placement.rateSettled = guess_.SeenOneFrameApart();
  }
  placement.rateChanged = lastRate_ && *lastRate_ != placement.rate;

  if (const std::optional<int32_t> frame = FrameAt(seconds, placement.rate)) {
    placement.frame = *frame;
  } else {
    placement.substituted = true;
    const int32_t lastFrame = std::numeric_limits<int32_t>::max() / placement.rate.frameDuration;
    placement.frame = !lastFrame_ ? 0 : std::min(*lastFrame_, lastFrame - 1) + 1;
  }
  lastFrame_ = placement.frame;
  lastRate_ = placement.rate;
  return placement;
}

}  // namespace brivane_frei0r
