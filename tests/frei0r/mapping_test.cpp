// The filter's translations, case by case: a frei0r value into the effect's
// 16.16 number, a host time into a frame, a frame rate text, the rate read
// from frame times, the pixel byte order, and the editors' descriptions.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "brivane_adapters/slider_values.h"
#include "effect_description.h"
#include "filter_params.h"
#include "frame_clock.h"
#include "host_program.h"
#include "host_stride.h"
#include "plugin_catalog.h"

namespace {

using namespace brivane_frei0r;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The sliders as the real library declares them.
const PluginCatalog& Catalog() {
  static const auto catalog = LoadCatalog(BRIVANE_PLUGIN_PATH);
  return *catalog;
}

const ParamSlider& Slider(const std::string& name) {
  for (const FilterParam& param : Catalog().params) {
    if (param.name == name) return param.slider;
  }
  throw std::runtime_error("no slider " + name);
}

TEST(SliderMapping, OneIsTheSlidersTopAndTheValidRangeBoundsTheRest) {
  ASSERT_TRUE(Catalog().loaded()) << Catalog().failure;
  struct Row {
    const char* slider;
    double v;
    int32_t raw;
  };
  const Row rows[] = {
      {"Amount", 0.0, 0},
      {"Amount", 1.0, 4000 << 16},
      {"Amount", 0.25, 1000 << 16},
      {"Amount", 8.0, 32000 << 16},           // the valid top
      {"Amount", 9.0, 32000 << 16},           // held there
      {"Amount", -1.0, 0},                    // held at the valid bottom
      {"Speed", -0.5, -(1 << 16)},            // beyond 0..1: rising snow
      {"Speed", -100.0, -(30 << 16)},
      {"Speed", 0.1, 13107},                  // 0.2 x 65536 = 13107.2
      {"Speed", -0.25 / 65536, -1},           // -0.5 raw: half away from zero
      {"Opacity", 0.5 / 65536, 1},            // +0.5 raw
      {"Opacity", 0.8, 52429},                // as --opacity 0.8
      {"Opacity", 2.0, 1 << 16},              // the valid top is the slider's
      {"Frequency", 1.0 / 3, 1 << 16},        // the default, from its frei0r value
      {"Amount", kNaN, 1000 << 16},           // NaN keeps the default
      {"Amount", HUGE_VAL, 32000 << 16},
      {"Speed", -HUGE_VAL, -(30 << 16)},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(SliderRawFromFrei0r(row.v, Slider(row.slider)), row.raw) << row.slider << " v=" << row.v;
  }
}

TEST(SliderMapping, EveryDeclaredDefaultComesBackFromItsFrei0rValue) {
  ASSERT_TRUE(Catalog().loaded()) << Catalog().failure;
  int sliders = 0;
  for (const FilterParam& param : Catalog().params) {
    if (param.kind != ParamKind::kSlider) continue;
    ++sliders;
    EXPECT_EQ(SliderRawFromFrei0r(param.defaultValue, param.slider), param.slider.defaultValue) << param.name;
    EXPECT_EQ(param.defaultValue, Frei0rDefault(param.slider)) << param.name;
  }
  EXPECT_EQ(sliders, 7);
}

TEST(HostValueMapping, ShutterIsDegreesOverThreeSixtyAndQualityIsABool) {
  // Held within the command's -720 to 720 degrees (v -2 to 2).
  const std::vector<std::pair<double, int32_t>> shutter = {
      {0.0, 0},         {0.5, 32768},     {1.0, 65536},          {0.25, 16384},     {2.0, 131072},
      {-0.5, -32768},   {kNaN, 0},        {2.0000001, 131072},   {3.0, 131072},     {-5.0, -131072},
      {HUGE_VAL, 131072}, {-HUGE_VAL, -131072}};
  for (const auto& [v, raw] : shutter) EXPECT_EQ(ShutterRawFromFrei0r(v), raw) << v;
  const std::vector<std::pair<double, int32_t>> quality = {{0.0, 0}, {0.49, 0}, {0.5, 1}, {1.0, 1}, {-1.0, 0}, {kNaN, 1}};
  for (const auto& [v, high] : quality) EXPECT_EQ(brivane_adapters::QualityFromValue(v), high) << v;
}

TEST(FrameRateText, AutoWholeNumbersOrDecimalsWithinTheHostsLimits) {
  struct Row {
    const char* text;
    RateTextKind kind;
    uint32_t scale;
    int32_t duration;
  };
  const Row rows[] = {
      {"auto", RateTextKind::kAuto, 0, 0},
      {"", RateTextKind::kAuto, 0, 0},
      {"  auto ", RateTextKind::kAuto, 0, 0},
      {"25", RateTextKind::kFixed, 25, 1},
      {" 30000/1001 ", RateTextKind::kFixed, 30000, 1001},
      {"4294967295", RateTextKind::kFixed, 4294967295u, 1},
      {"1/2147483647", RateTextKind::kFixed, 1, 2147483647},
      {"4294967296", RateTextKind::kInvalid, 0, 0},
      {"1/2147483648", RateTextKind::kInvalid, 0, 0},
      {"0", RateTextKind::kInvalid, 0, 0},
      {"25/0", RateTextKind::kInvalid, 0, 0},
      {"25/", RateTextKind::kInvalid, 0, 0},
      // The NTSC rates as users type them.
      {"29.97", RateTextKind::kFixed, 30000, 1001},
      {"23.976", RateTextKind::kFixed, 24000, 1001},
      {"59.94", RateTextKind::kFixed, 60000, 1001},
      {"119.88", RateTextKind::kFixed, 120000, 1001},
      {"47.952", RateTextKind::kFixed, 48000, 1001},
      {" 29.970 ", RateTextKind::kFixed, 30000, 1001},
      // Other decimals are exact; roundings of an NTSC rate are refused, naming it.
      {"12.5", RateTextKind::kFixed, 25, 2},
      {"25.0", RateTextKind::kFixed, 25, 1},
      {"30.0", RateTextKind::kFixed, 30, 1},
      {"24.000", RateTextKind::kFixed, 24, 1},
      {"0.5", RateTextKind::kFixed, 1, 2},
      {"62.5", RateTextKind::kFixed, 125, 2},
      {"4294967295.0", RateTextKind::kFixed, 4294967295u, 1},
      {"429496729.6", RateTextKind::kFixed, 2147483648u, 5},
      {"0.000000001", RateTextKind::kFixed, 1, 1000000000},
      {"23.98", RateTextKind::kNearNtsc, 24000, 1001},
      {"29.976", RateTextKind::kNearNtsc, 30000, 1001},
      {"59.9401", RateTextKind::kNearNtsc, 60000, 1001},
      {"0.0000000001", RateTextKind::kInvalid, 0, 0},  // ten places
      {"4294967295.5", RateTextKind::kInvalid, 0, 0},
      {"0.0", RateTextKind::kInvalid, 0, 0},
      {"29.", RateTextKind::kInvalid, 0, 0},
      {".5", RateTextKind::kInvalid, 0, 0},
      {"29.97.1", RateTextKind::kInvalid, 0, 0},
      {"2,5", RateTextKind::kInvalid, 0, 0},
      {"1e2", RateTextKind::kInvalid, 0, 0},
      {"29.97/1", RateTextKind::kInvalid, 0, 0},
      {"-25", RateTextKind::kInvalid, 0, 0},
      {"Auto", RateTextKind::kInvalid, 0, 0},
      {"25 fps", RateTextKind::kInvalid, 0, 0},
  };
  for (const Row& row : rows) {
    FrameRate rate{7, 7};
    EXPECT_EQ(ParseFrameRate(row.text, &rate), row.kind) << "'" << row.text << "'";
    if (row.kind == RateTextKind::kFixed || row.kind == RateTextKind::kNearNtsc) {
      EXPECT_EQ(rate, (FrameRate{row.scale, row.duration})) << row.text;
    }
  }
}

TEST(TimeUnit, TheOverrideDecidesElseMillisecondsOnlyInsideFfmpeg) {
  struct Row {
    const char* override;
    bool ffmpeg;
    TimeUnit unit;
    bool bad;
  };
  const Row rows[] = {
      {nullptr, false, TimeUnit::kSeconds, false},      {nullptr, true, TimeUnit::kMilliseconds, false},
      {"", true, TimeUnit::kMilliseconds, false},       {"s", true, TimeUnit::kSeconds, false},
      {"ms", false, TimeUnit::kMilliseconds, false},    {"seconds", false, TimeUnit::kSeconds, true},
      {"MS", true, TimeUnit::kMilliseconds, true},
  };
  for (const Row& row : rows) {
    bool bad = !row.bad;
    EXPECT_EQ(ChooseTimeUnit(row.override, row.ffmpeg, &bad), row.unit) << (row.override ? row.override : "(none)");
    EXPECT_EQ(bad, row.bad);
  }
  // This test links no libavfilter, MLT or GStreamer.
  EXPECT_EQ(DetectHostProgram().kind, HostProgram::Kind::kUnknown);
}

TEST(RowLayout, EachHostsRowsOrWhyTheyCannotBeKnown) {
  using Kind = HostProgram::Kind;
  constexpr uint32_t kFfmpeg51 = (8u << 16) | (44u << 8) | 100u;
  constexpr uint32_t kFfmpeg61 = (9u << 16) | (12u << 8) | 100u;
  struct Row {
    Kind kind;
    uint32_t version;
    uint32_t width;
    const char* override;
    int64_t rowBytes;     // 0: not known
    const char* why;      // a part of the reason when not known
    const char* problem;  // a part of what is said of a bad override, or ""
  };
  const Row rows[] = {
      {Kind::kMlt, 0, 1080, nullptr, 4320, "", ""},
      {Kind::kGstreamer, 0, 721, nullptr, 2884, "", ""},
      // ffmpeg 5.1 pads each row to a multiple of 16 pixels.
      {Kind::kFfmpeg, kFfmpeg51, 1080, nullptr, 4352, "", ""},
      {Kind::kFfmpeg, kFfmpeg51, 854, nullptr, 3456, "", ""},
      {Kind::kFfmpeg, kFfmpeg51, 721, nullptr, 2944, "", ""},
      {Kind::kFfmpeg, kFfmpeg51, 720, nullptr, 2880, "", ""},
      {Kind::kFfmpeg, kFfmpeg51, 1, nullptr, 64, "", ""},
      {Kind::kFfmpeg, kFfmpeg51, 7680, nullptr, 30720, "", ""},
      {Kind::kFfmpeg, kFfmpeg51 + 1, 1080, nullptr, 4352, "", ""},  // any 5.1 micro version
      // Another version: packed at multiples of 64 pixels only.
      {Kind::kFfmpeg, kFfmpeg61, 1920, nullptr, 7680, "", ""},
      {Kind::kFfmpeg, kFfmpeg61, 1080, nullptr, 0, "libavfilter 9.12.100 is not a version", ""},
      {Kind::kFfmpeg, (8u << 16) | (24u << 8) | 100u, 720, nullptr, 0, "a width of 720, not a multiple of 64", ""},
      {Kind::kUnknown, 0, 1920, nullptr, 0, "this program is not ffmpeg, MLT or GStreamer", ""},
      // The override decides, for any host; a bad one is said and ignored.
      {Kind::kUnknown, 0, 1080, "1", 4320, "", ""},
      {Kind::kFfmpeg, kFfmpeg61, 1080, "16", 4352, "", ""},
      {Kind::kMlt, 0, 100, "1024", 4096, "", ""},
      {Kind::kFfmpeg, kFfmpeg51, 1080, "", 4352, "", ""},
      {Kind::kMlt, 0, 1080, "0", 4320, "", "BRIVANE_FREI0R_ROW_ALIGN=0 is not a number of pixels from 1 to 1024"},
      {Kind::kMlt, 0, 1080, "1025", 4320, "", "; following MLT's rows"},
      {Kind::kFfmpeg, kFfmpeg51, 1080, "16px", 4352, "", "=16px is not"},
      {Kind::kUnknown, 0, 1080, "-1", 0, "this program is not", "=-1 is not"},
  };
  for (const Row& row : rows) {
    HostProgram host;
    host.kind = row.kind;
    host.avfilterVersion = row.version;
    const RowLayout layout = HostRowLayout(host, row.width, row.override);
    SCOPED_TRACE(host.Name() + " width " + std::to_string(row.width) + " override " +
                 (row.override ? row.override : "(none)"));
    if (row.rowBytes == 0) {
      EXPECT_FALSE(layout.strides);
      EXPECT_NE(layout.unknownWhy.find(row.why), std::string::npos) << layout.unknownWhy;
    } else {
      ASSERT_TRUE(layout.strides) << layout.unknownWhy;
      EXPECT_EQ(layout.strides->in, row.rowBytes);
      EXPECT_EQ(layout.strides->out, row.rowBytes);
    }
    if (row.problem[0] == '\0') {
      EXPECT_EQ(layout.overrideProblem, "");
    } else {
      EXPECT_NE(layout.overrideProblem.find(row.problem), std::string::npos) << layout.overrideProblem;
    }
  }
}

TEST(FrameAt, RoundsToTheNearestFrameAndRefusesWhatIsNoFrame) {
  const FrameRate pal{25, 1};
  const FrameRate ntsc{30000, 1001};
  struct Row {
    double seconds;
    FrameRate rate;
    std::optional<int32_t> frame;
  };
  const int32_t ntscLast = std::numeric_limits<int32_t>::max() / 1001;  // 2145338
  const Row rows[] = {
      {0.0, pal, 0},
      {0.04, pal, 1},
      {0.0599, pal, 1},
      {0.0601, pal, 2},
      {-0.019, pal, 0},  // within half a frame of 0
      {-0.021, pal, std::nullopt},
      {1001 / 30000.0, ntsc, 1},
      {3003 / 30000.0, ntsc, 3},
      {100.1, ntsc, 3000},
      {ntscLast * 1001.0 / 30000.0, ntsc, ntscLast},
      {(ntscLast + 1) * 1001.0 / 30000.0, ntsc, std::nullopt},  // k x 1001 leaves 32 bits
      {2147483647 / 25.0, pal, 2147483647},
      {2147483648 / 25.0, pal, std::nullopt},
      {-3.689e20, pal, std::nullopt},
      {kNaN, pal, std::nullopt},
      {HUGE_VAL, pal, std::nullopt},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(FrameAt(row.seconds, row.rate), row.frame) << row.seconds << " s at " << row.rate.timeScale;
  }
}

TEST(RateGuess, ReadsThePeriodFromTheGapsBetweenFrames) {
  struct Row {
    const char* name;
    std::vector<double> seconds;
    FrameRate rate;
    bool oneFrameApart;  // the gaps come down to one frame at that rate
  };
  const auto at = [](std::vector<int> frames, double period) {
    std::vector<double> seconds;
    for (int frame : frames) seconds.push_back(frame * period);
    return seconds;
  };
  const Row rows[] = {
      {"nothing seen: 25", {}, {25, 1}, false},
      {"one frame: 25", {3.0}, {25, 1}, false},
      {"in order at 30000/1001", at({0, 1, 2}, 1001 / 30000.0), {30000, 1001}, true},
      {"in order at 24000/1001", at({5, 6}, 1001 / 24000.0), {24000, 1001}, true},
      {"in order at 24", at({0, 1}, 1 / 24.0), {24, 1}, true},
      {"gaps 3 and 5 as a parallel worker sees", at({0, 3, 8, 19}, 0.04), {25, 1}, true},
      {"out of order with a repeat", at({7, 3, 3, 11, 0}, 0.02), {50, 1}, true},
      {"12.5 fps: every gap whole 25 fps frames, so 25", at({0, 1, 2}, 0.08), {25, 1}, false},
      {"every fourth frame at 25", at({0, 4, 8, 16}, 0.04), {25, 1}, false},
      {"even gaps at 50 read as 25 until an odd one", at({0, 2, 6}, 0.02), {25, 1}, true},
      {"and then 50", at({0, 2, 6, 9}, 0.02), {50, 1}, true},
      {"one frame every 0.7 seconds falls on the frames of 30", at({0, 1}, 0.7), {30, 1}, false},
      {"one frame every 0.7 seconds, offset: from the gaps", {0.013, 0.713, 1.413}, {10, 7}, true},
      {"a first time alone at 30000/1001 (ffmpeg -ss 3 -copyts)", {90 * 1001 / 30000.0}, {30000, 1001}, false},
      {"a parallel worker's first time at 30000/1001", {3 * 1001 / 30000.0}, {30000, 1001}, false},
      {"every fifth frame at 30000/1001 also falls on 24000/1001", at({5, 10}, 1001 / 30000.0), {30000, 1001},
       false},
      {"gaps of 4 at 24000/1001 fall on 30000/1001 until another", at({4, 8, 9}, 1001 / 24000.0), {24000, 1001},
       true},
      {"a time before 0 says nothing", {-0.02, 0.0, 0.04}, {25, 1}, true},
      {"a thousandth where no cleaner name fits", at({0, 1}, 1 / 12.3456), {6173, 500}, true},
      {"a repeated time is no gap", {0.0, 0.04, 0.04, 0.08}, {25, 1}, true},
      {"a broken time is no gap", {0.0, -3.689e20, 0.04, kNaN, 0.08}, {25, 1}, true},
  };
  for (const Row& row : rows) {
    RateGuess guess;
    for (double second : row.seconds) guess.Observe(second);
    EXPECT_EQ(guess.rate(), row.rate) << row.name << ": " << guess.rate().timeScale << "/" << guess.rate().frameDuration;
    EXPECT_EQ(guess.SeenOneFrameApart(), row.oneFrameApart) << row.name;
  }
}

TEST(FrameClock, PlacesEachTimeAndPutsTheNextExpectedFrameForABrokenOne) {
  FrameClock clock(TimeUnit::kMilliseconds);
  clock.SetFixedRate(FrameRate{25, 1});
  struct Step {
    double time;
    int32_t frame;
    bool substituted;
  };
  const Step steps[] = {{-3.689e20, 0, true}, {-3.689e20, 1, true}, {80.0, 2, false}, {kNaN, 3, true},
                        {40.0, 1, false},     {-1.0, 0, false},     {-100.0, 1, true}};
  for (const Step& step : steps) {
    const FrameClock::Placement placement = clock.Place(step.time);
    EXPECT_EQ(placement.frame, step.frame) << step.time;
    EXPECT_EQ(placement.substituted, step.substituted) << step.time;
    EXPECT_FALSE(placement.rateChanged);
    EXPECT_FALSE(placement.rateGuessed);
    EXPECT_TRUE(placement.rateSettled);
  }

  FrameClock guessing(TimeUnit::kSeconds);
  const FrameClock::Placement first = guessing.Place(0.0);
  EXPECT_FALSE(first.rateChanged);  // 25 until a gap is seen
  EXPECT_TRUE(first.rateGuessed);
  EXPECT_FALSE(first.rateSettled);  // time 0 fits every rate
  const FrameClock::Placement second = guessing.Place(1001 / 30000.0);
  EXPECT_TRUE(second.rateChanged);
  EXPECT_TRUE(second.rateSettled);
  EXPECT_EQ(second.rate, (FrameRate{30000, 1001}));
  EXPECT_EQ(second.frame, 1);
  EXPECT_FALSE(guessing.Place(2002 / 30000.0).rateChanged);
}

// The attributes of each <parameter ...> tag of an effect description.
std::vector<std::map<std::string, std::string>> ParameterTags(const std::string& xml) {
  std::vector<std::map<std::string, std::string>> tags;
  for (size_t at = xml.find("<parameter "); at != std::string::npos; at = xml.find("<parameter ", at + 1)) {
    const size_t end = xml.find('>', at);
    std::map<std::string, std::string> attributes;
    for (size_t eq = xml.find("=\"", at); eq < end; eq = xml.find("=\"", eq + 1)) {
      const size_t nameStart = xml.rfind(' ', eq) + 1;
      const size_t valueEnd = xml.find('"', eq + 2);
      attributes[xml.substr(nameStart, eq - nameStart)] = xml.substr(eq + 2, valueEnd - eq - 2);
    }
    tags.push_back(attributes);
  }
  return tags;
}

// Kdenlive sends shown value / factor (and `default` as written); the filter
// must turn that back into the shown value in the effect's units, across
// each slider's whole range, and start at the declared default.
TEST(KdenliveEffect, EachSlidersShownValueReachesTheEffectUnchanged) {
  ASSERT_TRUE(Catalog().loaded()) << Catalog().failure;
  const std::string xml = KdenliveEffect(Catalog().params);
  int sliders = 0;
  for (const auto& attributes : ParameterTags(xml)) {
    const std::string name = attributes.at("name");
    if (name == "Shutter Angle") {
      EXPECT_EQ(ShutterRawFromFrei0r(std::stod(attributes.at("max")) / std::stod(attributes.at("factor"))), 65536);
      continue;
    }
    if (!attributes.count("factor")) continue;
    ++sliders;
    const ParamSlider& slider = Slider(name);
    const double factor = std::stod(attributes.at("factor"));
    for (const char* field : {"min", "max"}) {
      const double shown = std::stod(attributes.at(field));
      EXPECT_EQ(SliderRawFromFrei0r(shown / factor, slider), static_cast<int32_t>(std::llround(shown * 65536)))
          << name << " shown " << shown;
    }
    // Kdenlive sends `default` as it stands (it is not divided by factor):
    // it must reach the declared default.
    EXPECT_EQ(SliderRawFromFrei0r(std::stod(attributes.at("default")), slider), slider.defaultValue) << name;
    EXPECT_NEAR(std::stod(attributes.at("default")) * factor, slider.defaultValue / 65536.0, 1e-9) << name;
    EXPECT_EQ(std::stod(attributes.at("min")), slider.validMin / 65536.0) << name;
    EXPECT_EQ(std::stod(attributes.at("max")), slider.validMax / 65536.0) << name;
    // The integrated sliders cannot follow keyframes: see the README.
    EXPECT_EQ(attributes.at("type"), name == "Speed" || name == "Frequency" ? "constant" : "animated") << name;
  }
  EXPECT_EQ(sliders, 7);
  EXPECT_NE(xml.find("name=\"Quality\""), std::string::npos);
  EXPECT_NE(xml.find("name=\"Frame Rate\""), std::string::npos);
  // Kdenlive lists the native MLT filter instead; this one stays hidden.
  EXPECT_NE(xml.find("<effect tag=\"frei0r.brivane\" id=\"frei0r.brivane\" type=\"hidden\">"), std::string::npos);
}

TEST(MltMetadata, ListsEveryParameterByIndexWithItsNameAndExplanation) {
  ASSERT_TRUE(Catalog().loaded()) << Catalog().failure;
  const std::string yml = MltMetadata(Catalog().params, "2.2.0");
  for (size_t i = 0; i < Catalog().params.size(); ++i) {
    const FilterParam& param = Catalog().params[i];
    const std::string entry = "  - identifier: \"" + std::to_string(i) + "\"\n    title: \"" + param.name +
                              "\"\n    description: \"" + param.explanation + "\"\n";
    EXPECT_NE(yml.find(entry), std::string::npos) << entry;
  }
}

}  // namespace
