// Parsing of the text values the render command takes: whole numbers, real
// numbers, rates, frame ranges, keyframe lists, downsample factors, pixel
// aspect ratios and sizes. Each parser either returns the value or throws a
// usage CliError whose message names the flag and says what was wrong.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace brivane_cli {

// A frame rate N or N/M: N host time units per second, M units per frame.
struct Rate {
  uint32_t timeScale = 24;
  int32_t frameDuration = 1;
};

// Frames first to last, inclusive.
struct FrameRange {
  int32_t first = 0;
  int32_t last = 0;
};

struct KeyframePoint {
  double frame = 0;
  double value = 0;
};

// A slider given on the command line: one real number, or keyframes.
struct SliderSetting {
  bool keyframed = false;
  double constant = 0;
  std::vector<KeyframePoint> keys;  // strictly ascending frames when keyframed
};

struct DownsampleFactors {
  int32_t x = 1;
  int32_t y = 1;
};

struct Ratio {
  int32_t num = 1;
  uint32_t den = 1;
};

struct FrameSize {
  int32_t width = 1920;
  int32_t height = 1080;
};

// The largest side the built-in backdrop is drawn at.
inline constexpr int32_t kMaxBackdropSide = 32768;

// Whole decimal number with an optional sign and nothing else around it;
// false when the text is not one or does not fit 64 bits.
bool ParseInteger(std::string_view text, int64_t& value);
// Whether the text is written as a whole number (an optional sign and
// digits), whatever its size: then a refusal can say it is out of range.
bool IsWholeNumberText(std::string_view text);
// Finite real number in decimal or exponent notation, optional sign.
bool ParseFinite(std::string_view text, double& value);

// Each of these names `flag` in its error message.
Rate ParseRate(const std::string& flag, const std::string& text);
uint32_t ParseTimeScale(const std::string& flag, const std::string& text);
int32_t ParsePositiveInt32(const std::string& flag, const std::string& text);
// A whole number from `min` to `max`.
int32_t ParseInt32Within(const std::string& flag, const std::string& text, int32_t min, int32_t max);
int32_t ParseInt32(const std::string& flag, const std::string& text);
// Any int32 but 0.
int32_t ParseNonZeroInt32(const std::string& flag, const std::string& text);
double ParseReal(const std::string& flag, const std::string& text);
// "A-B" renders A to B inclusive; "N" renders 0 to N-1.
FrameRange ParseFrameRange(const std::string& flag, const std::string& text);
int32_t ParseFrameNumber(const std::string& flag, const std::string& text);
// "V" or "F1:V1,F2:V2,...".
SliderSetting ParseSliderSetting(const std::string& flag, const std::string& text);
// "N" or "NX,NY".
DownsampleFactors ParseDownsample(const std::string& flag, const std::string& text);
// "NUM/DEN" (or "NUM", meaning NUM/1), both positive.
Ratio ParsePixelAspect(const std::string& flag, const std::string& text);
// "WxH".
FrameSize ParseFrameSize(const std::string& flag, const std::string& text);

// The shortest text that reads back as the same double: 0.1999969482421875, 1000.
std::string ShortestText(double value);

}  // namespace brivane_cli
