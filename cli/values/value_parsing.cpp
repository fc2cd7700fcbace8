#include "values/value_parsing.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "platform/cli_error.h"

namespace brivane_cli {
namespace {

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// from_chars takes a leading '-' but not '+'; "+-1" stays invalid.
std::string_view WithoutPlusSign(std::string_view text) {
  if (text.size() >= 2 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
  return text;
}

[[noreturn]] void Fail(const std::string& flag, std::string_view text, const std::string& what) {
  throw UsageError(flag + ": '" + std::string(text) + "' " + what);
}

// What a frame number out of range is told.
std::string FrameNumbers() {
  return "frame numbers go from 0 to " + std::to_string(std::numeric_limits<int32_t>::max());
}

// Splits at the first `separator`; false when it is absent.
bool SplitAt(std::string_view text, char separator, std::string_view& left, std::string_view& right) {
  const size_t at = text.find(separator);
  if (at == std::string_view::npos) return false;
  left = text.substr(0, at);
  right = text.substr(at + 1);
  return true;
}

}  // namespace

bool ParseInteger(std::string_view text, int64_t& value) {
  text = WithoutPlusSign(Trimmed(text));
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value);
  return result.ec == std::errc() && result.ptr == end;
}

bool IsWholeNumberText(std::string_view text) {
  text = Trimmed(text);
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

bool ParseFinite(std::string_view text, double& value) {
  text = WithoutPlusSign(Trimmed(text));
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value, std::chars_format::general);
  return result.ec == std::errc() && result.ptr == end && std::isfinite(value);
}

uint32_t ParseTimeScale(const std::string& flag, const std::string& text) {
  int64_t value = 0;
  if (!ParseInteger(text, value) || value < 1 || value > std::numeric_limits<uint32_t>::max())
    Fail(flag, text, "is not a whole number from 1 to 4294967295");
  return static_cast<uint32_t>(value);
}

int32_t ParsePositiveInt32(const std::string& flag, const std::string& text) {
  return ParseInt32Within(flag, text, 1, std::numeric_limits<int32_t>::max());
}

int32_t ParseInt32Within(const std::string& flag, const std::string& text, int32_t min, int32_t max) {
  int64_t value = 0;
  if (!ParseInteger(text, value) || value < min || value > max)
    Fail(flag, text, "is not a whole number from " + std::to_string(min) + " to " + std::to_string(max));
  return static_cast<int32_t>(value);
}

int32_t ParseInt32(const std::string& flag, const std::string& text) {
  int64_t value = 0;
  if (!ParseInteger(text, value) || value < std::numeric_limits<int32_t>::min() ||
      value > std::numeric_limits<int32_t>::max())
    Fail(flag, text, "is not a whole number from -2147483648 to 2147483647");
  return static_cast<int32_t>(value);
}

int32_t ParseNonZeroInt32(const std::string& flag, const std::string& text) {
  int64_t value = 0;
  if (!ParseInteger(text, value) || value == 0 || value < std::numeric_limits<int32_t>::min() ||
      value > std::numeric_limits<int32_t>::max())
    Fail(flag, text, "is not a whole number from -2147483648 to 2147483647 other than 0");
  return static_cast<int32_t>(value);
}

double ParseReal(const std::string& flag, const std::string& text) {
  double value = 0;
  if (!ParseFinite(text, value)) Fail(flag, text, "is not a number");
  return value;
}

Rate ParseRate(const std::string& flag, const std::string& text) {
  std::string_view scale = text, duration;
  const bool hasDuration = SplitAt(text, '/', scale, duration);
  Rate rate;
  int64_t value = 0;
  if (!ParseInteger(scale, value) || value < 1 || value > std::numeric_limits<uint32_t>::max())
    Fail(flag, text, "is not a rate N or N/M with N a whole number from 1 to 4294967295");
  rate.timeScale = static_cast<uint32_t>(value);
  if (hasDuration) {
    if (!ParseInteger(duration, value) || value < 1 || value > std::numeric_limits<int32_t>::max())
      Fail(flag, text, "is not a rate N/M with M a whole number from 1 to 2147483647");
    rate.frameDuration = static_cast<int32_t>(value);
  }
  return rate;
}

int32_t ParseFrameNumber(const std::string& flag, const std::string& text) {
  int64_t value = 0;
  if (!ParseInteger(text, value) || value < 0 || value > std::numeric_limits<int32_t>::max())
    Fail(flag, text, IsWholeNumberText(text) ? "is out of range: " + FrameNumbers()
                                             : "is not a frame number (a whole number from 0)");
  return static_cast<int32_t>(value);
}

FrameRange ParseFrameRange(const std::string& flag, const std::string& text) {
  std::string_view firstText, lastText;
  FrameRange range;
  if (SplitAt(text, '-', firstText, lastText)) {
    int64_t first = 0, last = 0;
    if (!ParseInteger(firstText, first) || !ParseInteger(lastText, last) || first < 0 || last < 0 ||
        first > std::numeric_limits<int32_t>::max() || last > std::numeric_limits<int32_t>::max())
      Fail(flag, text, IsWholeNumberText(firstText) && IsWholeNumberText(lastText)
                           ? "is out of range: " + FrameNumbers()
                           : "is not a frame range A-B of frame numbers from 0");
    if (last < first) Fail(flag, text, "is a reversed frame range: the last frame comes before the first");
    range.first = static_cast<int32_t>(first);
    range.last = static_cast<int32_t>(last);
    return range;
  }
  int64_t count = 0;
  const bool parsed = ParseInteger(text, count);
  if (!parsed || count < 1 || count > int64_t{std::numeric_limits<int32_t>::max()} + 1)
    Fail(flag, text, IsWholeNumberText(text) && (!parsed || count > 0)
                         ? "is out of range: at most 2147483648 frames (" + FrameNumbers() + ")"
                         : "is not a frame count N (1 or more) nor a range A-B");
  range.first = 0;
  range.last = static_cast<int32_t>(count - 1);
  return range;
}

SliderSetting ParseSliderSetting(const std::string& flag, const std::string& text) {
  SliderSetting setting;
  if (text.find(':') == std::string::npos) {
    if (!ParseFinite(text, setting.constant))
      Fail(flag, text, "is not a number nor a keyframe list FRAME:VALUE,FRAME:VALUE,...");
    return setting;
  }
  setting.keyframed = true;
  std::string_view rest = text;
  while (true) {
    std::string_view item = rest, tail;
    const bool more = SplitAt(rest, ',', item, tail);
    std::string_view frameText, valueText;
    KeyframePoint key;
    if (!SplitAt(item, ':', frameText, valueText) || !ParseFinite(frameText, key.frame) ||
        !ParseFinite(valueText, key.value))
      Fail(flag, text, "has a keyframe '" + std::string(item) + "' that is not FRAME:VALUE with two numbers");
    if (!setting.keys.empty() && !(key.frame > setting.keys.back().frame))
      Fail(flag, text, "has keyframe frames that are not in strictly ascending order");
    setting.keys.push_back(key);
    if (!more) break;
    rest = tail;
  }
  return setting;
}

DownsampleFactors ParseDownsample(const std::string& flag, const std::string& text) {
  std::string_view xText = text, yText;
  const bool separate = SplitAt(text, ',', xText, yText);
  if (!separate) yText = xText;
  int64_t x = 0, y = 0;
  if (!ParseInteger(xText, x) || !ParseInteger(yText, y) || x < 1 || y < 1 ||
      x > std::numeric_limits<int32_t>::max() || y > std::numeric_limits<int32_t>::max())
    Fail(flag, text, "is not a downsample factor N or NX,NY with whole numbers of 1 or more");
  return {static_cast<int32_t>(x), static_cast<int32_t>(y)};
}

Ratio ParsePixelAspect(const std::string& flag, const std::string& text) {
  std::string_view numText = text, denText = "1";
  SplitAt(text, '/', numText, denText);
  int64_t num = 0, den = 0;
  if (!ParseInteger(numText, num) || !ParseInteger(denText, den) || num < 1 || den < 1 ||
      num > std::numeric_limits<int32_t>::max() || den > std::numeric_limits<uint32_t>::max())
    Fail(flag, text, "is not a pixel aspect ratio NUM/DEN of positive whole numbers");
  return {static_cast<int32_t>(num), static_cast<uint32_t>(den)};
}

FrameSize ParseFrameSize(const std::string& flag, const std::string& text) {
  std::string_view widthText, heightText;
  int64_t width = 0, height = 0;
  if (!SplitAt(text, 'x', widthText, heightText) || !ParseInteger(widthText, width) ||
      !ParseInteger(heightText, height) || width < 1 || height < 1 || width > kMaxBackdropSide ||
      height > kMaxBackdropSide)
    Fail(flag, text, "is not a size WxH with sides from 1 to " + std::to_string(kMaxBackdropSide));
  return {static_cast<int32_t>(width), static_cast<int32_t>(height)};
}

std::string ShortestText(double value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

}  // namespace brivane_cli
