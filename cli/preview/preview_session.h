// What one preview serves, fixed when it starts (the input and its facts, the
// frames the page can show, the sliders the plug-in declared), and the
// reading of the page's settings for one frame.
//
// The page's settings become the render command's own flags: every value
// goes through the same CLI11 options, parsers and range checks as `brivane
// render`, and the plan of the frame is the one that command makes of those
// flags. What the page shows is therefore what the command line renders.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "frames/frame_source.h"
#include "preview/preview_request.h"
#include "plan/render_plan.h"
#include "plan/render_request.h"

namespace brivane_cli {

// The page's query, name and value, in the order it came.
using QueryParams = std::vector<std::pair<std::string, std::string>>;

// What a still or the backdrop offers the frame slider: ten seconds.
inline constexpr int32_t kStillPreviewSeconds = 10;
// A frame larger than this starts at the smallest downsample that fits it.
inline constexpr int32_t kPreviewFitWidth = 1920;
inline constexpr int32_t kPreviewFitHeight = 1080;

struct PreviewSession {
  // --input, --size and --fps as the user gave them, in the form the render
  // command takes ("--input=clip.mp4").
  std::vector<std::string> sourceArguments;
  std::optional<std::string> input;
  bool sequenceInput = false;
  SourceFacts facts;
  FrameRange frames;         // what the frame slider covers
  bool framesFlag = false;   // a still or the backdrop: the command needs --frames
  Rate rate;
  DownsampleFactors startDownsample;
  std::vector<SliderFlag> sliders;
  std::vector<ParamRecord> declared;
};

// Parses the preview's flags (through the render command's parsers), opens
// the input and checks every frame of the range (up to a rise of
// `cancelled`). Throws CliError.
PreviewSession OpenPreviewSession(const PreviewRequest& request, const std::vector<ParamRecord>& declared,
                                  std::unique_ptr<FrameSource>& source, const std::atomic<bool>& cancelled);

// The session's input opened again, as OpenPreviewSession opened it.
std::unique_ptr<FrameSource> OpenSessionSource(const PreviewSession& session);

// The render command's flags as its own CLI11 options parse them (no
// program name, no subcommand). Throws a usage CliError.
RenderRequest ParseRenderArguments(const std::vector<std::string>& arguments, const std::vector<SliderFlag>& sliders);

// One frame of the page's settings.
struct FrameQuery {
  int32_t frame = 0;
  // The settings as render flags, "--amount=1500", in one fixed order
  // (sliders by index, then shutter angle, quality, downsample, pixel
  // aspect), whatever the order of the query.
  std::vector<std::string> settingArguments;
  RenderPlan plan;  // of this one frame
};

// The query's names: "frame", each slider's flag without its dashes
// ("flake-size"), "shutter-angle", "quality", "downsample", "pixel-aspect";
// "token" is the server's and is passed over. Throws a usage CliError naming
// the first thing that is wrong: an unknown or repeated name, a missing
// frame, a frame outside the session's, any value its flag refuses.
FrameQuery ParseFrameQuery(const PreviewSession& session, const QueryParams& query);

}  // namespace brivane_cli
