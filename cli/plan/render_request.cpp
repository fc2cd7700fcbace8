/*
 * Registers the render command's flags with CLI11 so that parsing leaves each typed value as text
 * in a RenderRequest, or sets a bool for a plain switch. SliderFlags first turns the plug-in's
 * parameter records into flag descriptions, and AddRenderOptions adds one option for each beside
 * the fixed ones. The option callbacks keep references into the request and run only when CLI11
 * parses, so the request must stay alive at the same address until parsing has ended.
 */
#include "plan/render_request.h"

#include <CLI/CLI.hpp>

#include <cctype>
#include <cstring>

#include "values/frame_limit.h"
#include "values/value_parsing.h"
#include "video/video_containers.h"

namespace brivane_cli {
namespace {

// The callback runs only when the flag is on the command line, so an absent flag leaves the
// optional empty and later code can tell "not given" from any typed text. The target is captured
// by reference and must outlive the parse. The option is returned so that callers can attach a
// check or an exclusion.
CLI::Option* AddText(CLI::App& app, const std::string& flag, std::optional<std::string>& target,
                     const std::string& typeName, const std::string& help) {
  return app
      .add_option_function<std::string>(
          flag, [&target](const std::string& value) { target = value; }, help)
      ->type_name(typeName);
}

}  // namespace

std::string SliderFlagName(const std::string& declaredName) {
  std::string flag = "--";
  // The cast to unsigned char matters because std::tolower is undefined for a negative char, which
  // a byte above 0x7F can be. Only the space is replaced; other punctuation stays in the flag.
  for (char c : declaredName) flag.push_back(c == ' ' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  return flag;
}

std::vector<SliderFlag> SliderFlags(const std::vector<ParamRecord>& declared) {
  std::vector<SliderFlag> flags;
  for (size_t i = 0; i < declared.size(); ++i) {
    const ParamRecord& record = declared[i];
    // strnlen stops at the end of the field, so a name that fills the whole array without a
    // terminating zero is still read within bounds.
    const std::string name(record.paramName, strnlen(record.paramName, sizeof record.paramName));
    // Slider indices start at 1, so declared[0] gives index 1. The default and the limits stay raw
    // 16.16 here and become real numbers only for the help text.
    flags.push_back({static_cast<int>(i + 1), SliderFlagName(name), name, record.u.slider.defaultValue,
                     record.u.slider.validMin, record.u.slider.validMax});
  }
  return flags;
}

void AddRenderOptions(CLI::App& render, RenderRequest& request, const std::vector<SliderFlag>& sliders) {
  AddText(render, "-i,--input", request.input, "FILE",
          "Still image (PNG, TIFF, JPEG, OpenEXR, DPX, ...), image sequence (plate.%04d.png or "
          "plate.####.png) or video. Default: the built-in backdrop");
  AddText(render, "-o,--out", request.out, "FILE",
          "Image sequence pattern, single image (one frame), or video (" + WrittenVideoExtensions(" ") +
              "). Default: write nothing");
  AddText(render, "--size", request.size, "WxH", "Size of the built-in backdrop (default 1920x1080)");
  // The help takes its default from the constant, so the two agree. A 16384x8640 frame has
  // 141,557,760 pixels, so a default below about 141.6 would make the help text untrue.
  AddText(render, "--max-megapixels", request.maxMegapixels, "N",
          "Refuse frames (input, sequence, video or backdrop) of more than N million pixels, before reading "
          "them (default " + std::to_string(kDefaultMaxMegapixels) + ": a 16384x8640 frame fits)");
  AddText(render, "--fps", request.fps, "N[/M]",
          "Frame rate: time scale N, frame duration M (default 1). Default 24, or the input video's rate");
  // No exclusion ties --time-scale and --frame-duration to --fps: all three may be given together,
  // and each text is kept in its own field for the override to be settled after parsing.
  AddText(render, "--time-scale", request.timeScale, "S",
          "Host time units per second (overrides --fps; default: the N of --fps)");
  AddText(render, "--frame-duration", request.frameDuration, "D",
          "Host time units per frame (overrides --fps; default: the M of --fps)");
  AddText(render, "--layer-frame-duration", request.layerFrameDuration, "L",
          "Frame duration in the layer's own time, not 0; negative plays the layer backwards (default D)");
  auto* frames = AddText(render, "--frames", request.frames, "A-B|N",
                         "Render frames A to B, or 0 to N-1. Default: frame 0 of a still or the backdrop, "
                         "every frame of a sequence or video");
  auto* frame = AddText(render, "--frame", request.frame, "N", "Render frame N alone");
  // Both flags choose the frames to render, so CLI11 refuses a command line that has the two of
  // them. The returned option pointers are kept for this call alone.
  frames->excludes(frame);
  AddText(render, "--shutter-angle", request.shutterAngle, "DEG",
          "Motion blur: shutter angle in degrees, -720 to 720, 360 = one whole frame (default 0, no blur)");
  // IsMember refuses other text during parsing, and it compares case, so "High" is an error. The
  // same kind of check guards --depth.
  AddText(render, "--quality", request.quality, "high|draft", "Render quality (default high)")
      ->check(CLI::IsMember({"high", "draft"}));
  AddText(render, "--downsample", request.downsample, "N|NX,NY",
          "Render at 1/N resolution (or 1/NX across, 1/NY down) (default 1)");
  AddText(render, "--pixel-aspect", request.pixelAspect, "NUM/DEN", "Pixel aspect ratio (default 1/1)");
  AddText(render, "--depth", request.depth, "8|16",
          "Bits per channel of the render (default the input's: 16 for 16-bit or float inputs)")
      ->check(CLI::IsMember({"8", "16"}));
  for (const SliderFlag& slider : sliders) {
    // The index and the flag are copied because the callback runs after this loop has ended and
    // must not depend on the slider list still being there. Only the request is held by reference.
    const int index = slider.index;
    const std::string flag = slider.flag;
    // The flag is stored beside the text, so code that sees only the request can still name the
    // flag in a message. Dividing by 65536.0 turns the raw limits into the numbers a user types:
    // 163840 is shown as 2.5.
    render
        .add_option_function<std::string>(
            flag, [&request, index, flag](const std::string& value) { request.sliders[index] = {flag, value}; },
            "\"" + slider.name + "\": a number, or keyframes FRAME:VALUE,FRAME:VALUE,..., from " +
                ShortestText(slider.validMinRaw / 65536.0) + " to " + ShortestText(slider.validMaxRaw / 65536.0) +
                " (default " + ShortestText(slider.defaultRaw / 65536.0) + ")")
        ->type_name("V|KEYS");
  }
  AddText(render, "--jobs", request.jobs, "N",
          "Plug-in instances rendering and encoding at once, one thread each (default: the number of cores, "
          "at most the number of frames, and no more than the frames they hold fit in half the physical memory)");
  render.add_flag("--checksum", request.checksum,
                  "Print 'FRAME SHA256' on stdout for every rendered frame (A,R,G,B per pixel, "
                  "16-bit channels little-endian)");
  render.add_flag("-q,--quiet", request.quiet, "No progress bar");
  // The text is stored as typed, "auto" included; the Slurm variables are not read here.
  AddText(render, "--chunk", request.chunk, "K/N|auto",
          "Render only block K (from 0) of N near-equal, contiguous blocks of the frames, for a render farm, "
          "each frame as the whole range rendered in order gives it; "
          "auto: this Slurm array task's block (SLURM_ARRAY_TASK_ID - SLURM_ARRAY_TASK_MIN of "
          "SLURM_ARRAY_TASK_COUNT). Needs an image-sequence --out, or --checksum alone");
  render.add_flag("--skip-existing", request.skipExisting,
                  "Leave alone every frame whose output file is already there and reads whole at this size and "
                  "depth (needs an image-sequence --out); skipped frames print no checksum");
  render.add_flag("--check-only", request.checkOnly,
                  "Check the whole command line and stop: every flag, the input opened and its frames checked, the "
                  "output's kind, format and folder (with --chunk, for every block: a farm's pre-flight check); "
                  "nothing is rendered or written");
}

}  // namespace brivane_cli
