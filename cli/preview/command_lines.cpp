#include "preview/command_lines.h"

#include <algorithm>
#include <cstdio>

#include "brivane_host/keyframes.h"
#include "preview/page_text.h"
#include "preview/slider_units.h"
#include "values/value_parsing.h"

namespace brivane_cli {
namespace {

constexpr double kFixedOne = 65536.0;

double Real(int32_t raw) { return raw / kFixedOne; }

// The frei0r filter's rule, v = 1 at the slider's top (adapters/frei0r/
// filter_params.h); the preview's tests hold the two to each other.
double SliderTop(const ParamSlider& slider) {
  return slider.sliderMax > 0 ? Real(slider.sliderMax) : std::max(Real(slider.validMax), 1.0 / kFixedOne);
}

int32_t SliderRawOf(double v, const ParamSlider& slider) {
  return brivane_host::RawFromValue(std::clamp(v * SliderTop(slider), Real(slider.validMin), Real(slider.validMax)));
}

int32_t ShutterRawOf(double v) { return brivane_host::RawFromValue(v * 360.0 / 360.0); }

// The shortest %g text of `exact` whose value `rawOf` maps to `raw`.
template <typename RawOf>
std::string ShortestMapping(double exact, int32_t raw, RawOf rawOf) {
  char text[40];
  for (int digits = 1; digits <= 17; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, exact);
    double back = 0;
    if (ParseFinite(text, back) && rawOf(back) == raw) return text;
  }
  return ShortestText(exact);
}

std::string RateText(Rate rate) {
  return std::to_string(rate.timeScale) + (rate.frameDuration == 1 ? "" : "/" + std::to_string(rate.frameDuration));
}

std::string SuggestedOutput(const PreviewSession& session) {
  return session.sequenceInput ? "snow.%04d.png" : "snow.mp4";
}

// The frame's value text of a slider flag, or empty when the query leaves
// the slider at its default.
std::string SettingText(const FrameQuery& query, const std::string& flag) {
  const std::string prefix = flag + "=";
  for (const std::string& argument : query.settingArguments)
    if (argument.rfind(prefix, 0) == 0) return argument.substr(prefix.size());
  return {};
}

// "0:1,12:2" as the keyframes it lists, each value as the frei0r filter
// takes it: MLT's "0=0.5;12=1".
std::string MeltKeys(const std::string& keys, const ParamSlider& slider) {
  const SliderSetting setting = ParseSliderSetting("", keys);
  std::string text;
  for (const KeyframePoint& key : setting.keys) {
    if (!text.empty()) text += ';';
    text += ShortestText(key.frame) + "=" + Frei0rSliderValue(brivane_host::RawFromValue(key.value), slider);
  }
  return text;
}

std::string KdenliveKeys(const std::string& keys) {
  const SliderSetting setting = ParseSliderSetting("", keys);
  std::string text;
  for (const KeyframePoint& key : setting.keys)
    text += (text.empty() ? "" : ", ") + std::string("frame ") + ShortestText(key.frame) + ": " +
            ShortestText(key.value);
  return text;
}

}  // namespace

std::string Frei0rSliderValue(int32_t raw, const ParamSlider& slider) {
  return ShortestMapping(Real(raw) / SliderTop(slider), raw, [&](double v) { return SliderRawOf(v, slider); });
}

std::string Frei0rShutterValue(int32_t raw) { return ShortestMapping(Real(raw), raw, ShutterRawOf); }

PreviewCommands CommandsFor(const PreviewSession& session, const FrameQuery& query) {
  const RenderPlan& plan = query.plan;
  const int32_t time = plan.TimingFor(query.frame).currentTime;
  PreviewCommands commands;

  std::vector<std::string> flags = session.sourceArguments;
  if (session.framesFlag)
    flags.push_back("--frames=" + std::to_string(session.frames.first) + "-" + std::to_string(session.frames.last));
  flags.insert(flags.end(), query.settingArguments.begin(), query.settingArguments.end());
  flags.push_back("--out=" + SuggestedOutput(session));
  commands.render = "brivane render " + ShellFlags(flags);

  const std::string input = ShellWord(session.input && !session.sequenceInput ? *session.input : "clip.mp4");
  std::vector<std::string> frei0rValues;
  std::string meltValues, kdenliveValues;
  bool keyed = false, integratedKeyed = false;
  const auto addKdenlive = [&](const std::string& text) {
    kdenliveValues += (kdenliveValues.empty() ? "" : "; ") + text;
  };
  for (const SliderFlag& slider : session.sliders) {
    const ParamSlider& declared = session.declared[static_cast<size_t>(slider.index - 1)].u.slider;
    const auto track = plan.sliders.find(slider.index);
    const int32_t raw = track == plan.sliders.end() ? slider.defaultRaw : track->second.RawAt(time);
    frei0rValues.push_back(Frei0rSliderValue(raw, declared));
    const std::string text = SettingText(query, slider.flag);
    if (text.empty()) continue;
    if (track->second.isConstant()) {
      meltValues += " " + ShellWord(slider.name + "=" + Frei0rSliderValue(raw, declared));
      addKdenlive(slider.name + " " + ShortestText(Real(raw)));
    } else {
      keyed = true;
      if (SliderIsIntegrated(slider.name)) integratedKeyed = true;
      meltValues += " " + ShellWord(slider.name + "=" + MeltKeys(text, declared));
      addKdenlive(slider.name + " keyframes " + KdenliveKeys(text));
    }
  }
  frei0rValues.push_back(Frei0rShutterValue(plan.shutterAngle));
  frei0rValues.push_back(plan.quality == 1 ? "y" : "n");
  frei0rValues.push_back(RateText(plan.rate()));
  std::string frei0r = "frei0r=brivane:";
  for (size_t i = 0; i < frei0rValues.size(); ++i) frei0r += (i ? "|" : "") + frei0rValues[i];

  commands.ffmpeg = "ffmpeg -i " + input + " -vf " + ShellWord("format=rgba," + frei0r + ",format=yuv420p") +
                    " snow.mp4";
  if (plan.shutterAngle != 0) {
    meltValues += " " + ShellWord("Shutter Angle=" + Frei0rShutterValue(plan.shutterAngle));
    addKdenlive("Shutter Angle " + ShortestText(Real(plan.shutterAngle) * 360.0) + "°");
  }
  if (plan.quality == 0) {
    meltValues += " Quality=0";
    addKdenlive("Quality off");
  }
  meltValues += " " + ShellWord("Frame Rate=" + RateText(plan.rate()));
  addKdenlive("Frame Rate " + RateText(plan.rate()));
  commands.melt = "melt " + input + " -filter frei0r.brivane" + meltValues + " -consumer avformat:snow.mp4";
  commands.kdenlive = "Brivane snow: " + kdenliveValues;

  if (keyed)
    commands.notes.push_back("ffmpeg's frei0r filter takes no keyframes: its values are those at frame " +
                             std::to_string(query.frame));
  if (integratedKeyed)
    commands.notes.push_back("keyed Speed or Frequency: a frei0r host gives the filter the current values only, so "
                             "its snow moves as keyed only when frames are rendered in order from the first");
  if (plan.downsample.x != 1 || plan.downsample.y != 1 || plan.pixelAspect.num != 1 || plan.pixelAspect.den != 1)
    commands.notes.push_back("frei0r hosts render every pixel, square: their frames match this one at Downsample 1 "
                             "and Pixel Aspect 1/1");
  return commands;
}

}  // namespace brivane_cli
