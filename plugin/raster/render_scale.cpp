#include "raster/render_scale.h"

namespace brivane {

RenderScale MakeRenderScale(const HostInput& input) {
  // Denominators are unsigned: one of 2^31 or more stays positive.
  const double invPixelAspect =
      static_cast<double>(input.pixelAspect.den) / static_cast<double>(input.pixelAspect.num);
  const double scaleX = (static_cast<double>(input.downsampleX.num) * invPixelAspect) /
                        static_cast<double>(input.downsampleX.den);
  const double scaleY =
      static_cast<double>(input.downsampleY.num) / static_cast<double>(input.downsampleY.den);

  RenderScale scale;
  scale.invScaleX = 1.0 / scaleX;
  scale.invScaleY = 1.0 / scaleY;
  // Each float is the double rounded once, never recomputed in single precision.
  scale.scaleXF = static_cast<float>(scaleX);
  scale.scaleYF = static_cast<float>(scaleY);
  scale.invScaleXF = static_cast<float>(scale.invScaleX);
  scale.invScaleYF = static_cast<float>(scale.invScaleY);
  return scale;
}

}  // namespace brivane
