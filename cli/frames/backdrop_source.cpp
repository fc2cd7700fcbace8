#include "frames/backdrop_source.h"

#include <optional>

#include "frames/backdrop.h"

namespace brivane_cli {
namespace {

class BackdropFrameSource : public FrameSource {
 public:
  BackdropFrameSource(int32_t width, int32_t height) {
    width_ = width;
    height_ = height;
    sampleType_ = SampleType::kUInt8;
  }

  const Image& Frame(int32_t) override {
    if (!picture_) picture_ = DrawBackdrop(width_, height_);
    return *picture_;
  }

  bool DrawLayer(DownsampleFactors factors, PixelWorld& layer) override {
    DrawBackdropLayer(width_, height_, factors, layer);
    return true;
  }

 private:
  std::optional<Image> picture_;
};

}  // namespace

std::unique_ptr<FrameSource> OpenBackdrop(int32_t width, int32_t height) {
  return std::make_unique<BackdropFrameSource>(width, height);
}

}  // namespace brivane_cli
