// A host's numbers into the effect's raw values, as `brivane render` rounds
// them: held in the declared range, NaN taken as the default, the shutter
// held at the command's 720 degrees; and the describers' quoting.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "brivane_adapters/description_text.h"
#include "brivane_adapters/slider_values.h"

namespace brivane_adapters {
namespace {

TEST(SliderValues, ValuesBecomeRawAsTheCommandRoundsThemHeldInTheValidRange) {
  ParamSlider speed{};
  speed.validMin = -30 * 65536;
  speed.validMax = 30 * 65536;
  speed.defaultValue = 65536;
  EXPECT_EQ(SliderRawHeld(1.5, speed), 98304);
  EXPECT_EQ(SliderRawHeld(0.1999969482421875, speed), 0x3333);
  EXPECT_EQ(SliderRawHeld(-1.0 / 131072.0, speed), -1);  // half a step rounds away from zero
  EXPECT_EQ(SliderRawHeld(1e9, speed), speed.validMax);
  EXPECT_EQ(SliderRawHeld(-std::numeric_limits<double>::infinity(), speed), speed.validMin);
  EXPECT_EQ(SliderRawHeld(std::nan(""), speed), speed.defaultValue);

  EXPECT_EQ(ShutterRawFromDegrees(180.0), 32768);
  EXPECT_EQ(ShutterRawFromDegrees(-90.0), -16384);
  EXPECT_EQ(ShutterRawFromDegrees(1e6), 2 * 65536);  // held at 720 degrees, the command's end
  EXPECT_EQ(ShutterRawFromDegrees(std::nan("")), 0);
  EXPECT_EQ(QualityFromValue(0.0), 0);
  EXPECT_EQ(QualityFromValue(1.0), 1);
  EXPECT_EQ(QualityFromValue(std::nan("")), 1);
}

TEST(DescriptionText, QuotesAndEntitiesKeepEveryCharacterOfTheText) {
  EXPECT_EQ(QuotedText(R"(say "hi" \ now)", '"'), R"("say \"hi\" \\ now")");
  EXPECT_EQ(QuotedText("it's 'x'", '\''), R"('it\'s \'x\'')");
  EXPECT_EQ(XmlText(R"(a < b & c > "d")"), "a &lt; b &amp; c &gt; &quot;d&quot;");
  EXPECT_EQ(XmlText("plain, 'single'"), "plain, 'single'");
  EXPECT_EQ(ShownNumber(0.1), "0.1");
  EXPECT_EQ(ShownNumber(1.0 / 3.0), "0.3333333333");
  EXPECT_EQ(ExplainedNumber(1.0 / 3.0), "0.333333");
  EXPECT_EQ(ExplainedNumber(32000), "32000");
}

}  // namespace
}  // namespace brivane_adapters
