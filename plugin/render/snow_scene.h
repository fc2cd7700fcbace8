// Everything one render computes once and the flake loops read for every flake.
#pragma once

#include <cstdint>

#include "abi/host_abi.h"
#include "raster/pixel_traits.h"
#include "raster/raster_path.h"
#include "raster/render_scale.h"
#include "raster/truncate.h"

namespace brivane {

// The flake field's geometry, in scene units, shared by both pixel depths.
struct SceneGeometry {
  double sceneWidth;
  double sceneHeight;
  double halfWidth;       // centre of projection, across
  double halfHeight;      // centre of projection, along the fall
  double wrapPeriod;      // the fall axis repeats every two scene heights
  double depthSpan;       // distance of the eye in the perspective divide
  double swayAmplitude;
  double sizeScale;       // a flake's radius at perspective factor 1
  double depthThreshold;  // flakes nearer than this lie in front of the source
  double fallOffset;      // accumulated fall at the current frame
  double swayPhase;       // accumulated sway phase at the current frame, radians
};

template <class Pixel>
struct SnowScene : SceneGeometry {
  double flakeCount;  // a real number, never rounded
  int32_t baseAlpha;  // always within [0, full scale]
  Pixel flakeColour;  // white at baseAlpha

  double shutterValue;  // frames of motion during the shutter; 0 without blur
  double shutterFall;   // fall during the shutter, before projection
  double shutterPhase;  // sway-phase advance during the shutter

  RenderScale scale;
  const PixelWorld* world;
  const HostInput* input;  // effectRef, HostCos, HostSqrt, ReportProgress
  bool highQuality;
  RasterPath raster;  // the rasteriser form, picked once per render
};

// Opacity times full scale, truncated, and held within the alpha channel: an
// Opacity outside [0, 1] from the host would otherwise give an alpha the pixel
// cannot hold.
template <class Pixel>
int32_t BaseAlphaFromOpacity(double opacity) {
  constexpr int32_t kFullScale = PixelTraits<Pixel>::kFullScale;
  const int32_t alpha = TruncateToInt32(opacity * static_cast<double>(kFullScale));
  if (alpha < 0) return 0;
  if (alpha > kFullScale) return kFullScale;
  return alpha;
}

template <class Pixel>
Pixel WhiteAtAlpha(int32_t alpha) {
  using Traits = PixelTraits<Pixel>;
  using Channel = typename Traits::Channel;
  constexpr Channel kWhite = static_cast<Channel>(Traits::kFullScale);
  return Pixel{static_cast<Channel>(alpha), kWhite, kWhite, kWhite};
}

}  // namespace brivane
