// The text values of the render flags: what each accepts and what it refuses.
#include <gtest/gtest.h>

#include <functional>

#include "platform/cli_error.h"
#include "values/value_parsing.h"

namespace brivane_cli {
namespace {

// The number before the slash becomes the time scale and the one after it the frame duration,
// which is 1 when there is no slash. The fraction is kept as written: 600/25 stays 600 and 25 and
// is not reduced to 24 and 1.
TEST(ValueParsingTest, RatesGiveTimeScaleAndFrameDuration) {
  struct Case {
    const char* text;
    uint32_t timeScale;
    int32_t frameDuration;
  };
  const Case cases[] = {{"24", 24, 1},
                        {"30000/1001", 30000, 1001},
                        {"25/1", 25, 1},
                        {"4294967295", 4294967295u, 1},
                        {"600/25", 600, 25}};
  for (const Case& c : cases) {
    const Rate rate = ParseRate("--fps", c.text);
    EXPECT_EQ(rate.timeScale, c.timeScale) << c.text;
    EXPECT_EQ(rate.frameDuration, c.frameDuration) << c.text;
  }
}

// A lone number is a count, so "10" means frames 0 to 9, while A-B includes both ends, so "5-5" is
// a single frame. The last case ends at the largest int32_t frame number.
TEST(ValueParsingTest, FrameRangesCountFromZeroOrSpanAToB) {
  struct Case {
    const char* text;
    int32_t first, last;
  };
  const Case cases[] = {{"10", 0, 9}, {"1", 0, 0}, {"3-7", 3, 7}, {"5-5", 5, 5}, {"0-2147483647", 0, 2147483647}};
  for (const Case& c : cases) {
    const FrameRange range = ParseFrameRange("--frames", c.text);
    EXPECT_EQ(range.first, c.first) << c.text;
    EXPECT_EQ(range.last, c.last) << c.text;
  }
}

// Commas separate the keyframes and a colon separates each frame from its value. Frames may be
// fractional and values may be negative or use an exponent.
TEST(ValueParsingTest, KeyframeListsKeepTheirOrderAndValues) {
  const SliderSetting keys = ParseSliderSetting("--speed", "0:1,12.5:-2.25,48:3e-1");
  ASSERT_TRUE(keys.keyframed);
  // This has to be an ASSERT, because the lines below index the list and would read past its end
  // if it were shorter.
  ASSERT_EQ(keys.keys.size(), 3u);
  EXPECT_EQ(keys.keys[1].frame, 12.5);
  EXPECT_EQ(keys.keys[1].value, -2.25);
  // The comparison is exact, so "3e-1" must parse to the very number that the literal 0.3 gives.
  EXPECT_EQ(keys.keys[2].value, 0.3);

  // Text without a colon is one constant value rather than a list with a single key.
  const SliderSetting constant = ParseSliderSetting("--opacity", "0.75");
  EXPECT_FALSE(constant.keyframed);
  EXPECT_EQ(constant.constant, 0.75);
}

TEST(ValueParsingTest, DownsampleAspectAndSize) {
  // A single factor applies to both axes; with two, the first is x and the second y.
  EXPECT_EQ(ParseDownsample("--downsample", "2").x, 2);
  EXPECT_EQ(ParseDownsample("--downsample", "2").y, 2);
  EXPECT_EQ(ParseDownsample("--downsample", "3,4").x, 3);
  EXPECT_EQ(ParseDownsample("--downsample", "3,4").y, 4);
  EXPECT_EQ(ParsePixelAspect("--pixel-aspect", "10/11").num, 10);
  EXPECT_EQ(ParsePixelAspect("--pixel-aspect", "10/11").den, 11u);
  // A ratio without a slash gets the denominator 1. The next case shows that the denominator
  // covers the full unsigned 32-bit range, twice as far as an int32_t reaches.
  EXPECT_EQ(ParsePixelAspect("--pixel-aspect", "2").den, 1u);
  EXPECT_EQ(ParsePixelAspect("--pixel-aspect", "1/4294967295").den, 4294967295u);
  EXPECT_EQ(ParseFrameSize("--size", "640x360").width, 640);
  EXPECT_EQ(ParseFrameSize("--size", "640x360").height, 360);
  EXPECT_EQ(ParseNonZeroInt32("--layer-frame-duration", "-1"), -1);
  // The smallest int32_t is written as a subtraction because 2147483648 does not fit in an int, so
  // a plain -2147483648 would negate a wider type.
  EXPECT_EQ(ParseNonZeroInt32("--layer-frame-duration", "-2147483648"), -2147483647 - 1);
}

// Every refusal is a usage error whose one line names the flag and the text.
TEST(ValueParsingTest, BadValuesAreUsageErrorsNamingTheFlag) {
  struct Case {
    // Each lambda drops the parsed value, so parsers with different result types fit in one table.
    std::function<void()> parse;
    const char* expected;  // part of the message
  };
  // Several cases sit one step past a limit: 4294967296 is one more than a uint32_t holds, and
  // 2147483648 one more than an int32_t holds. Twenty nines exceed even 64 bits, yet must still be
  // reported as out of range. A frame count of 0 is refused, as its last frame would be -1. In
  // keyframe lists, an empty piece between two commas counts as a bad keyframe, and two keys on
  // the same frame break the strict order just as descending ones do.
  const Case cases[] = {
      {[] { ParseRate("--fps", "0"); }, "--fps: '0'"},
      {[] { ParseRate("--fps", "24/0"); }, "--fps: '24/0'"},
      {[] { ParseRate("--fps", "-24"); }, "--fps: '-24'"},
      {[] { ParseRate("--fps", "24.5"); }, "--fps: '24.5'"},
      {[] { ParseRate("--fps", "4294967296"); }, "--fps"},
      {[] { ParseRate("--fps", "24/2147483648"); }, "--fps"},
      {[] { ParseTimeScale("--time-scale", ""); }, "--time-scale"},
      {[] { ParsePositiveInt32("--frame-duration", "0"); }, "--frame-duration: '0'"},
      {[] { ParseInt32("--layer-frame-duration", "2147483648"); }, "--layer-frame-duration"},
      {[] { ParseNonZeroInt32("--layer-frame-duration", "0"); }, "--layer-frame-duration: '0'"},
      {[] { ParseNonZeroInt32("--layer-frame-duration", "-2147483649"); }, "--layer-frame-duration"},
      {[] { ParseReal("--shutter-angle", "nan"); }, "--shutter-angle: 'nan' is not a number"},
      {[] { ParseReal("--shutter-angle", "inf"); }, "is not a number"},
      {[] { ParseReal("--shutter-angle", "1e999"); }, "is not a number"},
      {[] { ParseReal("--shutter-angle", "+-1"); }, "is not a number"},
      {[] { ParseFrameRange("--frames", "9-3"); }, "reversed frame range"},
      {[] { ParseFrameRange("--frames", "0"); }, "--frames: '0'"},
      {[] { ParseFrameRange("--frames", "a-b"); }, "--frames: 'a-b'"},
      {[] { ParseFrameRange("--frames", "3-"); }, "--frames: '3-'"},
      {[] { ParseFrameNumber("--frame", "-1"); }, "--frame: '-1'"},
      // Numbers too large for a frame are said to be out of range, not to be no numbers.
      {[] { ParseFrameNumber("--frame", "2147483648"); }, "--frame: '2147483648' is out of range"},
      {[] { ParseFrameNumber("--frame", "99999999999999999999"); }, "is out of range: frame numbers go from 0"},
      {[] { ParseFrameRange("--frames", "0-99999999999999999999"); }, "is out of range: frame numbers go from 0"},
      {[] { ParseFrameRange("--frames", "99999999999999999999"); }, "is out of range: at most 2147483648 frames"},
      {[] { ParseInt32Within("--jobs", "257", 1, 256); }, "--jobs: '257' is not a whole number from 1 to 256"},
      {[] { ParseSliderSetting("--amount", "lots"); }, "--amount: 'lots'"},
      {[] { ParseSliderSetting("--speed", "0:1,x"); }, "keyframe 'x'"},
      {[] { ParseSliderSetting("--speed", "0:1,,4:2"); }, "keyframe ''"},
      {[] { ParseSliderSetting("--speed", "5:1,2:3"); }, "strictly ascending"},
      {[] { ParseSliderSetting("--speed", "2:1,2:3"); }, "strictly ascending"},
      {[] { ParseSliderSetting("--speed", "0:nan"); }, "--speed"},
      {[] { ParseDownsample("--downsample", "0"); }, "--downsample: '0'"},
      {[] { ParseDownsample("--downsample", "2,"); }, "--downsample"},
      {[] { ParsePixelAspect("--pixel-aspect", "0/1"); }, "--pixel-aspect: '0/1'"},
      {[] { ParsePixelAspect("--pixel-aspect", "-1/2"); }, "--pixel-aspect"},
      {[] { ParsePixelAspect("--pixel-aspect", "1/0"); }, "--pixel-aspect"},
      {[] { ParseFrameSize("--size", "640"); }, "--size: '640'"},
      {[] { ParseFrameSize("--size", "0x10"); }, "--size"},
      {[] { ParseFrameSize("--size", "40000x10"); }, "--size"},
  };
  for (const Case& c : cases) {
    try {
      c.parse();
      // Reached only when the parser returned normally. The failure is not fatal, so the remaining
      // cases still run.
      ADD_FAILURE() << "accepted; expected an error containing " << c.expected;
    } catch (const CliError& error) {
      EXPECT_EQ(error.exitCode(), kExitUsage) << error.what();
      // The expected text may stand anywhere in the message, so an entry holding just a flag name
      // checks that the flag is named and leaves the rest of the wording free.
      EXPECT_NE(std::string(error.what()).find(c.expected), std::string::npos) << error.what();
      EXPECT_EQ(std::string(error.what()).find('\n'), std::string::npos) << error.what();
    }
  }
}

}  // namespace
}  // namespace brivane_cli
