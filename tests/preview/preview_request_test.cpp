// What the preview makes of a request before anything renders: the token
// check, the page's settings read as the render command's flags, the text
// forms of the page (JSON, shell words) and the frei0r values of the command
// lines, held to the frei0r filter's own mapping.
#include <gtest/gtest.h>

#include <atomic>

#include <cstdio>
#include <sys/wait.h>

#include "preview/access_token.h"
#include "platform/cli_error.h"
#include "preview/command_lines.h"
#include "hostsim/host.h"
#include "brivane_host/plugin_library.h"
#include "preview/page_text.h"
#include "preview/preview_routes.h"
#include "preview/preview_session.h"
#include "effect/effect_setup.h"
#include "platform/process.h"

#ifdef BRIVANE_HAVE_FREI0R_MAPPING
#include "filter_params.h"
#endif

namespace brivane_cli {
namespace {

const std::atomic<bool> kNotCancelled{false};

class PreviewSessionTest : public ::testing::Test {
 protected:
  PreviewSessionTest() : library_(BRIVANE_PLUGIN_PATH), host_(library_) { SetUpEffect(host_); }

  PreviewSession Open(PreviewRequest request) {
    std::unique_ptr<FrameSource> source;
    return OpenPreviewSession(request, host_.declaredParams(), source, kNotCancelled);
  }

  brivane_host::PluginLibrary library_;
  hostsim::Host host_;
};

TEST(AccessToken, IsLongRandomAndMatchesOnlyItself) {
  const std::string token = NewAccessToken();
  EXPECT_EQ(token.size(), 64u);
  EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(token, NewAccessToken());
  EXPECT_TRUE(TokenMatches(token, token));
  for (const std::string& other : {std::string(), token.substr(0, 63), token + "0", std::string(64, '0'),
                                   token.substr(0, 63) + (token[63] == 'a' ? "b" : "a"), std::string(64, '\0')})
    EXPECT_FALSE(TokenMatches(token, other)) << other;
}

TEST_F(PreviewSessionTest, OnlyTheOneRightTokenIsAdmitted) {
  const PreviewSession session = Open({.size = "64x36"});
  const PreviewRoutes routes(session, "abc123", 1);
  struct Case {
    QueryParams query;
    bool admitted;
  };
  const Case cases[] = {
      {{}, false},
      {{{"token", ""}}, false},
      {{{"token", "abc12"}}, false},
      {{{"token", "abc1234"}}, false},
      {{{"token", "ABC123"}}, false},
      {{{"Token", "abc123"}}, false},
      {{{"token", "abc123"}, {"token", "abc123"}}, false},  // one token, once
      {{{"token", "abc123"}, {"token", "x"}}, false},
      {{{"token", "abc123"}}, true},
      {{{"frame", "3"}, {"token", "abc123"}}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(routes.Admits(c.query), c.admitted) << c.query.size();
}

TEST_F(PreviewSessionTest, SettingsBecomeRenderFlagsInOneOrder) {
  const PreviewSession session = Open({.size = "64x36", .fps = "25"});
  EXPECT_EQ(session.frames.last, 249);  // ten seconds of a still at 25 fps
  const FrameQuery query = ParseFrameQuery(session, {{"pixel-aspect", "2/1"},
                                                     {"quality", "draft"},
                                                     {"speed", "0:1,12:-2"},
                                                     {"token", "ignored here"},
                                                     {"amount", "1500"},
                                                     {"frame", "12"},
                                                     {"shutter-angle", "-90"},
                                                     {"downsample", "2,3"}});
  EXPECT_EQ(query.frame, 12);
  EXPECT_EQ(query.settingArguments,
            (std::vector<std::string>{"--amount=1500", "--speed=0:1,12:-2", "--shutter-angle=-90", "--quality=draft",
                                      "--downsample=2,3", "--pixel-aspect=2/1"}));
  const RenderPlan& plan = query.plan;
  EXPECT_EQ(plan.frames.first, 12);
  EXPECT_EQ(plan.frames.last, 12);
  EXPECT_EQ(plan.timeScale, 25u);
  EXPECT_EQ(plan.quality, 0);
  EXPECT_EQ(plan.shutterAngle, -16384);
  EXPECT_EQ(plan.layerWidth, 32);
  EXPECT_EQ(plan.layerHeight, 12);
  EXPECT_EQ(plan.sliders.at(2).RawAt(12), -2 * 65536);

  const PreviewCommands commands = CommandsFor(session, query);
  EXPECT_EQ(commands.render,
            "brivane render --size 64x36 --fps 25 --frames 0-249 --amount 1500 --speed 0:1,12:-2 --shutter-angle -90 "
            "--quality draft --downsample 2,3 --pixel-aspect 2/1 --out snow.mp4");
}

TEST_F(PreviewSessionTest, WrongSettingsAreRefusedWithTheCommandsOwnMessages) {
  const PreviewSession session = Open({.size = "64x36"});
  struct Case {
    QueryParams query;
    std::string message;
  };
  const Case cases[] = {
      {{}, "no frame asked for"},
      {{{"frame", "1"}, {"out", "x.png"}}, "unknown setting 'out'"},
      {{{"frame", "1"}, {"input", "/etc/passwd"}}, "unknown setting 'input'"},
      {{{"frame", "1"}, {"--amount", "3"}}, "unknown setting '--amount'"},
      {{{"frame", "1"}, {"amount", "3"}, {"amount", "4"}}, "setting 'amount' is given twice"},
      {{{"frame", "-1"}}, "--frame: '-1' is out of range: frame numbers go from 0 to 2147483647"},
      {{{"frame", "240"}}, "frame 240 is not in the preview's frames 0-239"},
      {{{"frame", "--checksum"}}, "--frame: '--checksum' is not a frame number (a whole number from 0)"},
      {{{"frame", "1"}, {"amount", "32001"}}, "--amount: 32001 is outside the valid range of \"Amount\", 0 to 32000"},
      {{{"frame", "1"}, {"speed", "0:1,5:31"}}, "--speed: keyframe 5:31 is outside the valid range of \"Speed\", -30 to 30"},
      {{{"frame", "1"}, {"amount", "--out=x.png"}},
       "--amount: '--out=x.png' is not a number nor a keyframe list FRAME:VALUE,FRAME:VALUE,..."},
      {{{"frame", "1"}, {"amount", "1 --out x.png"}},
       "--amount: '1 --out x.png' is not a number nor a keyframe list FRAME:VALUE,FRAME:VALUE,..."},
      {{{"frame", "1"}, {"shutter-angle", "721"}}, "--shutter-angle: '721' is outside the shutter angle range, -720 to 720 degrees"},
      {{{"frame", "1"}, {"downsample", "0"}}, ""},
      {{{"frame", "1"}, {"pixel-aspect", "1/0"}}, ""},
      {{{"frame", "1"}, {"quality", "best"}}, "--quality: best not in {high,draft}"},
  };
  for (const Case& c : cases) {
    try {
      ParseFrameQuery(session, c.query);
      ADD_FAILURE() << "taken: " << c.message;
    } catch (const CliError& error) {
      EXPECT_EQ(error.exitCode(), kExitUsage);
      if (!c.message.empty()) {
        EXPECT_EQ(std::string(error.what()), c.message);
      }
    }
  }
}

TEST_F(PreviewSessionTest, TheSessionsFlagsAreTheRenderCommands) {
  struct Case {
    PreviewRequest request;
    std::string message;
  };
  const Case cases[] = {
      {{.size = "0x10"}, "--size: '0x10' is not a size WxH with sides from 1 to 32768"},
      {{.fps = "0"}, ""},
      {{.input = "a.png", .size = "64x36"}, "--size applies only to the built-in backdrop, not to --input"},
      {{.input = "/nonexistent/plate.%04d.png"}, "no files match the input sequence '/nonexistent/plate.%04d.png'"},
  };
  for (const Case& c : cases) {
    try {
      Open(c.request);
      ADD_FAILURE() << "opened: " << c.message;
    } catch (const CliError& error) {
      if (!c.message.empty()) {
        EXPECT_EQ(std::string(error.what()), c.message);
      }
    }
  }
  // A frame beyond 32-bit host time anywhere in the range is refused up front.
  EXPECT_THROW(Open({.size = "8x8", .fps = "4000000000/3000"}), CliError);
}

TEST_F(PreviewSessionTest, BigFramesStartAtTheSmallestDownsampleThatFits) {
  struct Case {
    std::string size;
    int32_t factor;
  };
  for (const Case& c : std::vector<Case>{{"1920x1080", 1}, {"1921x1080", 2}, {"3840x2160", 2}, {"3841x100", 3},
                                         {"100x4000", 4}, {"7680x4320", 4}})
    EXPECT_EQ(Open({.size = c.size}).startDownsample.x, c.factor) << c.size;
}

TEST(PageText, JsonStringsAreValidUnicodeText) {
  struct Case {
    std::string text;
    std::string json;
  };
  const Case cases[] = {
      {"plain", "\"plain\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"line\nnext\ttab\x01\x7f", "\"line\\nnext\\u0009tab\\u0001\\u007f\""},
      {"\xE2\x9D\x84.png", "\"\xE2\x9D\x84.png\""},
      {"bad\xF4\x90\x80\x80 \xC0\xAF \xED\xA0\x80 \xFF", "\"bad\\ufffd\\ufffd\\ufffd\\ufffd \\ufffd\\ufffd \\ufffd\\ufffd\\ufffd \\ufffd\""},
      {std::string("nul\0x", 5), "\"nul\\u0000x\""},
  };
  for (const Case& c : cases) EXPECT_EQ(JsonString(c.text), c.json);
}

// What bash makes of a shell word, byte for byte.
std::string ThroughBash(const std::string& word) {
  const std::optional<std::string> bash = FindOnPath("bash");
  if (!bash) return word;
  ChildProcess child(*bash, {"-c", "printf %s " + word}, {.pipeStdout = true});
  std::string out = child.ReadRest();
  EXPECT_EQ(child.Wait(), 0) << word;
  return out;
}

TEST(PageText, ShellWordsPassEveryByteThrough) {
  struct Case {
    std::string text;
    std::string word;
  };
  const Case cases[] = {
      {"clip.mp4", "clip.mp4"},
      {"plate.%04d.png", "plate.%04d.png"},
      {"0:1,12:-2.5", "0:1,12:-2.5"},
      {"", "''"},
      {"my clip.mp4", "'my clip.mp4'"},
      {"it's", "'it'\\''s'"},
      {"plate.####.png", "'plate.####.png'"},
      {"$(rm -rf ~)", "'$(rm -rf ~)'"},
      {"=x", "'=x'"},
      {"\xE2\x9D\x84.png", "'\xE2\x9D\x84.png'"},
      {"a\nb", "$'a\\x0Ab'"},
      {"\xFF'\\", "$'\\xFF\\'\\\\'"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShellWord(c.text), c.word);
    EXPECT_EQ(ThroughBash(ShellWord(c.text)), c.text) << c.word;
  }
  EXPECT_EQ(ShellFlags({"--input=my clip.mp4", "--speed=-3", "--checksum"}), "--input 'my clip.mp4' --speed -3 --checksum");
}

#ifdef BRIVANE_HAVE_FREI0R_MAPPING
// The command lines' frei0r values are read back by the filter as the raw
// values the preview rendered with, at every slider's edges and in between.
TEST_F(PreviewSessionTest, Frei0rValuesReadBackAsTheRenderedValues) {
  for (const ParamRecord& record : host_.declaredParams()) {
    const ParamSlider& slider = record.u.slider;
    std::vector<int32_t> raws = {slider.validMin, slider.validMax, slider.sliderMin, slider.sliderMax,
                                 slider.defaultValue, 1, 13107, 65535, 65537};
    for (int i = 0; i <= 200; ++i)
      raws.push_back(static_cast<int32_t>(slider.validMin + (int64_t{slider.validMax} - slider.validMin) * i / 200));
    for (const int32_t raw : raws) {
      if (raw < slider.validMin || raw > slider.validMax) continue;
      const std::string text = Frei0rSliderValue(raw, slider);
      EXPECT_EQ(brivane_frei0r::SliderRawFromFrei0r(std::stod(text), slider), raw) << record.paramName << " " << text;
    }
  }
  for (const int32_t raw : {0, 1, -1, 16384, 32768, 65536, 131072, -131072, 12345, 99999}) {
    const std::string text = Frei0rShutterValue(raw);
    EXPECT_EQ(brivane_frei0r::ShutterRawFromFrei0r(std::stod(text)), raw) << text;
  }
}
#endif

TEST_F(PreviewSessionTest, HostCommandsCarryTheFramesValues) {
  const PreviewSession session = Open({.input = std::nullopt, .size = "64x36", .fps = "30000/1001"});
  const FrameQuery query = ParseFrameQuery(
      session, {{"frame", "6"}, {"amount", "2000"}, {"opacity", "0:0,12:1"}, {"shutter-angle", "180"}, {"quality", "draft"}});
  const PreviewCommands commands = CommandsFor(session, query);
  // Opacity halfway between its keys at frame 6; the frame rate as N/M.
  EXPECT_EQ(commands.ffmpeg,
            "ffmpeg -i clip.mp4 -vf 'format=rgba,frei0r=brivane:0.5|0.5|0.4|0.333333|0.4|1|0.5|0.5|n|30000/1001,"
            "format=yuv420p' snow.mp4");
  EXPECT_EQ(commands.melt,
            "melt clip.mp4 -filter frei0r.brivane Amount=0.5 'Opacity=0=0;12=1' 'Shutter Angle=0.5' Quality=0 "
            "'Frame Rate=30000/1001' -consumer avformat:snow.mp4");
  EXPECT_EQ(commands.kdenlive,
            "Brivane snow: Amount 2000; Opacity keyframes frame 0: 0, frame 12: 1; Shutter Angle 180°; Quality off; "
            "Frame Rate 30000/1001");
  ASSERT_EQ(commands.notes.size(), 1u);  // keys, but not of Speed or Frequency
}

}  // namespace
}  // namespace brivane_cli
