#include "preview/preview_session.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <map>

#include "platform/cli_error.h"
#include "frames/pixel_convert.h"
#include "values/value_parsing.h"
#include "plan/value_ranges.h"

namespace brivane_cli {
namespace {

// The settings the page may send besides the sliders, in the order they are
// written on the command line.
constexpr const char* kExtraSettings[] = {"shutter-angle", "quality", "downsample", "pixel-aspect"};

std::string Range(FrameRange range) { return std::to_string(range.first) + "-" + std::to_string(range.last); }

// The smallest factor at which `side` fits within `fit`.
int32_t FittingFactor(int32_t side, int32_t fit) {
  int32_t factor = 1;
  while (DownsampledSide(side, factor) > fit) ++factor;
  return factor;
}

FrameRange StillRange(Rate rate) {
  const int64_t frames = (int64_t{kStillPreviewSeconds} * rate.timeScale + rate.frameDuration - 1) / rate.frameDuration;
  return {0, static_cast<int32_t>(std::clamp<int64_t>(frames, 1, int64_t{1} << 20) - 1)};
}

}  // namespace

RenderRequest ParseRenderArguments(const std::vector<std::string>& arguments, const std::vector<SliderFlag>& sliders) {
  CLI::App render{"", "render"};
  RenderRequest request;
  AddRenderOptions(render, request, sliders);
  std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
  try {
    render.parse(reversed);
  } catch (const CLI::Error& error) {
    throw UsageError(error.what());
  }
  return request;
}

std::unique_ptr<FrameSource> OpenSessionSource(const PreviewSession& session) {
  const RenderSettings settings = ParseRenderSettings(ParseRenderArguments(session.sourceArguments, session.sliders));
  return OpenFrameSource(settings.input, settings.size.value_or(FrameSize{}), settings.frameLimit);
}

PreviewSession OpenPreviewSession(const PreviewRequest& request, const std::vector<ParamRecord>& declared,
                                  std::unique_ptr<FrameSource>& source, const std::atomic<bool>& cancelled) {
  PreviewSession session;
  session.declared = declared;
  session.sliders = SliderFlags(declared);
  if (request.input) session.sourceArguments.push_back("--input=" + *request.input);
  if (request.size) session.sourceArguments.push_back("--size=" + *request.size);
  if (request.fps) session.sourceArguments.push_back("--fps=" + *request.fps);

  const RenderSettings settings = ParseRenderSettings(ParseRenderArguments(session.sourceArguments, session.sliders));
  source = OpenSessionSource(session);
  session.input = settings.input;
  session.sequenceInput = settings.input && source->frames() && !source->rate();
  session.facts = {source->width(), source->height(), source->sampleType(), source->frames(), source->rate()};
  session.rate = settings.fps.value_or(source->rate().value_or(Rate{}));
  session.framesFlag = !source->frames();
  session.frames = source->frames().value_or(StillRange(session.rate));

  // The whole range is checked once, as a render of it would be: a frame's
  // time beyond 32 bits, a sequence file of another size.
  RenderSettings whole = settings;
  whole.frames = session.frames;
  ResolvePlan(whole, session.facts);
  source->CheckFrames(session.frames, cancelled);

  // One factor both ways, so that the preview keeps the frame's shape.
  const int32_t factor = std::max(FittingFactor(session.facts.width, kPreviewFitWidth),
                                  FittingFactor(session.facts.height, kPreviewFitHeight));
  session.startDownsample = {factor, factor};
  return session;
}

FrameQuery ParseFrameQuery(const PreviewSession& session, const QueryParams& query) {
  std::map<std::string, std::string> given;
  for (const auto& entry : query) {
    const std::string& name = entry.first;
    if (name == "token") continue;
    const bool known = name == "frame" ||
                       std::any_of(std::begin(kExtraSettings), std::end(kExtraSettings),
                                   [&](const char* extra) { return name == extra; }) ||
                       std::any_of(session.sliders.begin(), session.sliders.end(),
                                   [&](const SliderFlag& slider) { return slider.flag == "--" + name; });
    if (!known) throw UsageError("unknown setting '" + name + "'");
    if (!given.emplace(name, entry.second).second) throw UsageError("setting '" + name + "' is given twice");
  }

  FrameQuery frameQuery;
  const auto frame = given.find("frame");
  if (frame == given.end()) throw UsageError("no frame asked for");
  frameQuery.frame = ParseFrameNumber("--frame", frame->second);
  if (frameQuery.frame < session.frames.first || frameQuery.frame > session.frames.last)
    throw UsageError("frame " + std::to_string(frameQuery.frame) + " is not in the preview's frames " +
                     Range(session.frames));

  // Every value stays one argument, "--flag=value": no value can be read as
  // a flag of its own.
  for (const SliderFlag& slider : session.sliders)
    if (const auto value = given.find(slider.flag.substr(2)); value != given.end())
      frameQuery.settingArguments.push_back(slider.flag + "=" + value->second);
  for (const char* extra : kExtraSettings)
    if (const auto value = given.find(extra); value != given.end())
      frameQuery.settingArguments.push_back(std::string("--") + extra + "=" + value->second);

  std::vector<std::string> arguments = session.sourceArguments;
  arguments.insert(arguments.end(), frameQuery.settingArguments.begin(), frameQuery.settingArguments.end());
  arguments.push_back("--frame=" + std::to_string(frameQuery.frame));
  const RenderSettings settings = ParseRenderSettings(ParseRenderArguments(arguments, session.sliders));
  CheckSliderRanges(settings.sliders, session.declared);
  frameQuery.plan = ResolvePlan(settings, session.facts);
  return frameQuery;
}

}  // namespace brivane_cli
