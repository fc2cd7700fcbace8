// frei0r hands a filter one time per frame and no frame rate. This turns that
// time into the frame index and integer time that `brivane render --fps N/M`
// uses: frame k renders at timeScale N, time step M, current time k x M.
#pragma once

#include <cstdint>
#include <optional>

namespace brivane_frei0r {

enum class TimeUnit { kSeconds, kMilliseconds };

// The unit of the host's time. `overrideText` is the value of
// BRIVANE_FREI0R_TIME_UNIT: "s" or "ms" decide; anything else (or null)
// leaves it to the host: milliseconds inside ffmpeg, seconds elsewhere.
// *badOverride tells that a value was given but not understood.
TimeUnit ChooseTimeUnit(const char* overrideText, bool insideFfmpeg, bool* badOverride);

struct FrameRate {
  uint32_t timeScale = 25;     // N: time units per second
  int32_t frameDuration = 1;   // M: time units per frame
  bool operator==(const FrameRate&) const = default;
};

// "auto" (or empty), "N" or "N/M" with 1 <= N <= 2^32 - 1 and
// 1 <= M <= 2^31 - 1, or a decimal with up to 9 places, spaces around
// allowed. The NTSC rates as users type them, 23.976, 29.97, 47.952, 59.94
// and 119.88, are N000/1001; any other decimal is exactly what it says
// (12.5 is 25/2), except one within 0.05% of an NTSC rate (23.98, 29.976):
// that is a rounding of the rate, which no exact fraction of its digits
// would draw, so it is refused as kNearNtsc with *rate the NTSC rate meant.
enum class RateTextKind { kAuto, kFixed, kNearNtsc, kInvalid };
RateTextKind ParseFrameRate(const char* text, FrameRate* rate);

// Infers the rate from the times of the frames an instance sees, which may
// come with gaps or out of order: the first of a list of common rates (25,
// 30000/1001, 24000/1001, 24, 30, 50, ...) at which every time seen is a
// whole frame, so that a first frame at 3.003 s is already placed at
// 30000/1001; failing those, the approximate greatest common divisor of the
// gaps between the times, named N/M with M 1, 1001 or 1000. 25 fps before
// anything is known.
class RateGuess {
 public:
  RateGuess();
  void Observe(double seconds);
  FrameRate rate() const { return rate_; }
  // Whether the gaps between the times seen come down to one frame at rate(),
  // as those of frames seen in order do. Until then a faster rate fits the
  // times as well: a first frame fits every rate, and a host that skips
  // frames (MLT's parallel workers each take every few) may show the gaps of
  // a slower one.
  bool SeenOneFrameApart() const;

 private:
  std::optional<double> lastSeconds_;
  uint32_t commonRates_;  // bit i: every time so far is a whole frame at common rate i
  double period_ = 0.0;
  FrameRate rate_{};
};

// The rate whose period is `seconds`, as N/M.
FrameRate RateFromPeriod(double seconds);

// The frame at `seconds`: seconds x N / M rounded to the nearest, or nothing
// when that is not finite, below frame 0 by more than half a frame, or beyond
// the last frame whose time k x M fits 32 bits.
std::optional<int32_t> FrameAt(double seconds, FrameRate rate);

// One instance's clock: the unit, the rate (fixed, or guessed), and the frame
// it placed last.
class FrameClock {
 public:
  explicit FrameClock(TimeUnit unit) : unit_(unit) {}

  void SetFixedRate(std::optional<FrameRate> rate) { fixedRate_ = rate; }

  struct Placement {
    int32_t frame = 0;
    FrameRate rate;
    bool substituted = false;  // the host's time was unusable: the next expected frame
    bool rateChanged = false;  // not the rate of the previous placement
    bool rateGuessed = false;  // Frame Rate is auto: the rate was read from the times
    bool rateSettled = true;   // set, or guessed and seen one frame apart (RateGuess)
  };
  Placement Place(double hostTime);

 private:
  TimeUnit unit_;
  std::optional<FrameRate> fixedRate_;
  RateGuess guess_;
  std::optional<int32_t> lastFrame_;
  std::optional<FrameRate> lastRate_;
};

}  // namespace brivane_frei0r
