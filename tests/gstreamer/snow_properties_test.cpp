// The element's properties: the slider table's sliders with their valid
// ranges and defaults, then the shutter in degrees and the quality, under
// names GObject takes.
#include <gtest/gtest.h>

#include <string>

#include "params/slider_table.h"
#include "snow_properties.h"

namespace brivane_gst {
namespace {

TEST(SnowProperties, EverySliderThenShutterAndQuality) {
  struct Expected {
    const char* name;
    PropertyKind kind;
    double minimum, maximum, defaultValue;
  };
  const Expected expected[] = {
      {"amount", PropertyKind::kSlider, 0, 32000, 1000},
      {"speed", PropertyKind::kSlider, -30, 30, 1},
      {"amplitude", PropertyKind::kSlider, 0, 50, 2},
      {"frequency", PropertyKind::kSlider, 0, 10, 1},
      {"flake-size", PropertyKind::kSlider, 0, 50, 2},
      {"source-depth", PropertyKind::kSlider, 0, 1, 1},
      {"opacity", PropertyKind::kSlider, 0, 1, 0.5},
      {"shutter-angle", PropertyKind::kShutterAngle, -720, 720, 0},
      {"quality", PropertyKind::kQuality, 0, 1, 1},
  };
  const std::vector<SnowProperty>& properties = SnowProperties();
  ASSERT_EQ(properties.size(), std::size(expected));
  for (size_t i = 0; i < properties.size(); ++i) {
    const SnowProperty& p = properties[i];
    EXPECT_EQ(p.name, expected[i].name);
    EXPECT_EQ(p.kind, expected[i].kind) << p.name;
    EXPECT_EQ(p.minimum, expected[i].minimum) << p.name;
    EXPECT_EQ(p.maximum, expected[i].maximum) << p.name;
    EXPECT_EQ(p.defaultValue, expected[i].defaultValue) << p.name;
    EXPECT_FALSE(p.blurb.empty()) << p.name;
    if (p.kind == PropertyKind::kSlider) {
      EXPECT_EQ(p.sliderIndex, static_cast<int>(i) + 1) << p.name;  // the sliders lead, in index order
      EXPECT_EQ(p.nick, brivane::kSliders[i].name);
    }
  }
}

TEST(SnowProperties, IntegratedSlidersSayTheirKeyframesCountFromTimeZero) {
  for (const brivane::SliderRow& row : brivane::kSliders) {
    const SnowProperty& p = SnowProperties()[static_cast<size_t>(row.index) - 1];
    EXPECT_EQ(p.blurb.find("count from time 0") != std::string::npos, row.integrated) << p.name;
    EXPECT_NE(p.blurb.find(row.unitPhrase), std::string::npos) << p.name;
  }
}

// GObject takes a letter, then letters, digits and '-': a slider named with
// anything else would fail to install when the element's class is made.
TEST(SnowProperties, NamesAreGObjectPropertyNames) {
  EXPECT_EQ(PropertyName("Flake Size"), "flake-size");
  EXPECT_EQ(PropertyName("A B C"), "a-b-c");
  for (const SnowProperty& p : SnowProperties()) {
    ASSERT_FALSE(p.name.empty());
    EXPECT_TRUE(p.name[0] >= 'a' && p.name[0] <= 'z') << p.name;
    for (const char c : p.name) EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-') << p.name;
  }
}

}  // namespace
}  // namespace brivane_gst
