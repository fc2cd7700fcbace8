#include "snow_instance.h"

#include <cmath>
#include <mutex>
#include <utility>

#include "brivane_adapters/module_folder.h"
#include "brivane_host/plugin_refusal.h"
#include "brivane_adapters/probed_library.h"
#include "brivane_adapters/slider_values.h"
#include "brivane_host/host.h"
#include "brivane_host/keyframes.h"
#include "brivane_host/sample_scale16.h"
#include "params/slider_table.h"
#include "snow_properties.h"

#ifndef BRIVANE_EFFECT_FILE
#error "BRIVANE_EFFECT_FILE names the effect library's file, as the build links it"
#endif

namespace brivane_gst {

namespace {

void Check(int32_t code, const std::string& what, const brivane_host::Host& host) {
  if (code != 0) throw SnowError(brivane_host::PluginRefusal("the plug-in", what, code, host.output()));
}

// The properties were made from the slider table: a library that declares
// anything else would take each value for another slider.
void CheckDeclarations(const brivane_host::Host& host, const std::string& path) {
  const std::string mismatch = brivane_adapters::SliderTableMismatch(host.declaredParams(), "this element");
  if (!mismatch.empty()) throw SnowError("plug-in '" + path + "' " + mismatch);
}

// In place, row by row: the padding at each row's end stays as it is.
void ConvertRows(const FramePixels& pixels, void (*convert)(const uint16_t*, uint16_t*, size_t)) {
  const size_t words = static_cast<size_t>(pixels.width) * 4;
  for (int32_t y = 0; y < pixels.height; ++y) {
    auto* row = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(pixels.data) + int64_t{y} * pixels.stride);
    convert(row, row, words);
  }
}

}  // namespace

std::string LibraryBesideElement() {
  return brivane_adapters::LoadedModuleFolder().value_or(".") + "/brivane/" BRIVANE_EFFECT_FILE;
}

std::shared_ptr<const brivane_host::PluginLibrary> ElementLibrary() {
  struct Loaded {
    std::shared_ptr<const brivane_host::PluginLibrary> library;
    std::string failure;
  };
  static Loaded loaded;
  static std::once_flag once;
  std::call_once(once, [] {
    try {
      loaded.library = std::make_shared<const brivane_host::PluginLibrary>(LibraryBesideElement());
    } catch (const std::exception& error) {
      loaded.failure = error.what();
    }
  });
  if (!loaded.library) throw SnowError(loaded.failure);
  return loaded.library;
}

SnowInstance::SnowInstance(std::shared_ptr<const brivane_host::PluginLibrary> library)
    : library_(std::move(library)) {
  if (!library_) throw SnowError("internal error: an instance without a library");
  try {
    host_ = std::make_unique<brivane_host::Host>(*library_);
    Check(host_->GlobalSetup(), "global setup", *host_);
    Check(host_->ParamSetup(), "parameter setup", *host_);
    CheckDeclarations(*host_, library_->path());
    Check(host_->SequenceSetup(), "sequence setup", *host_);
    // Every slider asks the element, at whatever time the effect wants it.
    for (int index = 1; index <= brivane::kSliderCount; ++index) {
      host_->SetSlider(index, brivane_host::SliderSource::Sampled([this, index](int32_t time, uint32_t timeScale) {
                         return SliderRaw(index, time, timeScale);
                       }));
    }
  } catch (const brivane_host::HostError& error) {
    throw SnowError(error.what());
  }
}

SnowInstance::~SnowInstance() {
  if (host_) host_->SequenceSetdown();
}

void SnowInstance::Configure(const FrameFormat& format) {
  if (configured_ && !(format.rate == format_.rate)) Check(host_->SequenceResetup(), "sequence re-setup", *host_);
  format_ = format;
  configured_ = true;
}

int32_t SnowInstance::SliderRaw(int sliderIndex, int32_t time, uint32_t timeScale) const {
  const auto entry = static_cast<size_t>(sliderIndex - 1);  // the sliders lead the property list
  const SnowProperty& property = SnowProperties()[entry];
  double value = values_[entry];
  double animated = 0.0;
  if (timeline_ != nullptr && timeline_->ValueAt(sliderIndex, StreamTimeOfHostTime(time, timeScale), &animated) &&
      !std::isnan(animated)) {
    // The host sends nothing the effect did not declare valid.
    value = std::fmin(std::fmax(animated, property.minimum), property.maximum);
  }
  return brivane_host::RawFromValue(value);
}

void SnowInstance::Render(FramePlace place, const FramePixels& pixels, const std::vector<double>& values,
                          SliderTimeline* timeline) {
  if (!configured_) throw SnowError("internal error: a frame before the caps");
  values_.assign(values.begin(), values.end());
  timeline_ = timeline;
  const std::vector<SnowProperty>& properties = SnowProperties();
  brivane_host::FrameTiming timing;
  timing.currentTime = place.hostTime;
  timing.timeStep = format_.rate.frameDuration;
  timing.localTimeStep = format_.rate.frameDuration;
  timing.timeScale = format_.rate.timeScale;
  timing.pixelAspect = {format_.pixelAspectNum, format_.pixelAspectDen};
  for (size_t i = 0; i < properties.size(); ++i) {
    // Degrees as --shutter-angle takes them: a whole turn is one frame.
    if (properties[i].kind == PropertyKind::kShutterAngle) {
      timing.shutterAngle = brivane_adapters::ShutterRawFromDegrees(values_[i]);
    }
    if (properties[i].kind == PropertyKind::kQuality) timing.quality = brivane_adapters::QualityFromValue(values_[i]);
  }

  // The effect copies the layer into the output before it draws, and reads
  // nothing of the layer after: one buffer serves as both.
  PixelWorld world{format_.deep ? kWorldFlagDeep : 0, 0, pixels.data, pixels.stride, pixels.width, pixels.height};
  if (format_.deep) ConvertRows(pixels, brivane_host::HostWordsFromSamples16);
  int32_t code = 0;
  try {
    code = host_->Render(timing, world, world);
  } catch (const brivane_host::HostError& error) {
    timeline_ = nullptr;
    throw SnowError(error.what());
  }
  timeline_ = nullptr;
  if (format_.deep) ConvertRows(pixels, brivane_host::Samples16FromHostWords);
  Check(code, "to render frame " + std::to_string(place.frame), *host_);
}

}  // namespace brivane_gst
