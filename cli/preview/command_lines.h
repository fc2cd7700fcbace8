// The page's "as a command": the settings of the frame shown, written for
// `brivane render`, for ffmpeg's frei0r filter, for melt and for Kdenlive.
// The render line is made of the very flags the frame was rendered from.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "abi/host_abi.h"
#include "preview/preview_session.h"

namespace brivane_cli {

struct PreviewCommands {
  std::string render;    // brivane render ... for the whole range
  std::string ffmpeg;    // ffmpeg -i ... -vf 'format=rgba,frei0r=brivane:...' ...
  std::string melt;      // melt ... -filter frei0r.brivane Name=value ...
  std::string kdenlive;  // the values to set in Kdenlive's effect, in its units
  std::vector<std::string> notes;  // where a host cannot give what the preview shows
};

PreviewCommands CommandsFor(const PreviewSession& session, const FrameQuery& query);

// The frei0r value (0 to 1 across the slider's own range) that the filter
// turns back into `raw`: the shortest decimal that does.
std::string Frei0rSliderValue(int32_t raw, const ParamSlider& slider);
// The frei0r Shutter Angle value (1 = 360 degrees) that gives `raw`.
std::string Frei0rShutterValue(int32_t raw);

}  // namespace brivane_cli
