// The render command's flags as the user typed them, before any of them is
// interpreted, and the CLI11 wiring that fills them.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "abi/host_abi.h"

namespace CLI {
class App;
}

namespace brivane_cli {

// One slider flag: its flag name and the index of the slider it sets.
struct SliderFlag {
  int index = 0;         // 1..7, the slider's place in the parameter array
  std::string flag;      // "--flake-size"
  std::string name;      // "Flake Size", as declared
  int32_t defaultRaw = 0;
  int32_t validMinRaw = 0;  // the valid range, as declared
  int32_t validMaxRaw = 0;
};

struct RenderRequest {
  std::optional<std::string> input;
  std::optional<std::string> out;
  std::optional<std::string> size;
  std::optional<std::string> maxMegapixels;
  std::optional<std::string> fps;
  std::optional<std::string> timeScale;
  std::optional<std::string> frameDuration;
  std::optional<std::string> layerFrameDuration;
  std::optional<std::string> frames;
  std::optional<std::string> frame;
  std::optional<std::string> shutterAngle;
  std::optional<std::string> quality;
  std::optional<std::string> downsample;
  std::optional<std::string> pixelAspect;
  std::optional<std::string> depth;
  std::optional<std::string> jobs;
  struct SliderText {
    std::string flag;
    std::string text;
  };
  std::map<int, SliderText> sliders;  // by slider index, as typed
  bool checksum = false;
  bool quiet = false;
  std::optional<std::string> chunk;  // "K/N" or "auto"
  bool skipExisting = false;
  bool checkOnly = false;
};

// The flag of a declared slider: its name in lower case, spaces as '-'.
std::string SliderFlagName(const std::string& declaredName);

// One flag per declared slider (declared[i] is slider index i + 1).
std::vector<SliderFlag> SliderFlags(const std::vector<ParamRecord>& declared);

// Adds every render flag to `render`, filling `request` when parsed.
void AddRenderOptions(CLI::App& render, RenderRequest& request, const std::vector<SliderFlag>& sliders);

}  // namespace brivane_cli
