// The MLT module: registers the filter `brivane` and its metadata, and
// translates MLT's frames for the effect. The time is the filter's position
// (the frame counted from the filter's own in point, as MLT gives keyframed
// values) at the profile's rate: no rate is guessed. Each rendering thread
// takes an instance of its own from the filter's pool, so real_time=-N is
// safe; the filter never slices a frame (its `threads` property is not read):
// the effect draws a whole frame in one call.
#include <framework/mlt.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <numeric>
#include <string>

#include "brivane_adapters/module_folder.h"
#include "snow_catalog.h"
#include "snow_descriptions.h"
#include "snow_instance.h"

namespace brivane_mlt {

namespace {

constexpr const char kService[] = "brivane";
constexpr const char kState[] = "_brivane";

struct FilterState {
  explicit FilterState(std::shared_ptr<const SnowCatalog> c) : catalog(c), pool(c) {}
  std::shared_ptr<const SnowCatalog> catalog;
  InstancePool pool;
  std::atomic<bool> toldFailure{false};
  std::atomic<bool> toldFormat{false};
  std::atomic<bool> toldRate{false};
};

// The filter's properties as the instance reads them, at the positions it
// asks for; a property that is not set reads as its default.
class PropertyValues final : public ValueSource {
 public:
  PropertyValues(mlt_properties properties, const SnowCatalog& catalog, int length)
      : properties_(properties), catalog_(catalog), length_(length) {}

  bool Animated(size_t param) const override {
    return mlt_properties_is_anim(properties_, Name(param)) != 0;
  }
  double ValueAt(size_t param, int32_t position) const override {
    if (mlt_properties_get(properties_, Name(param)) == nullptr) return catalog_.params[param].defaultValue;
    return mlt_properties_anim_get_double(properties_, Name(param), position, length_);
  }

 private:
  const char* Name(size_t param) const { return catalog_.params[param].property.c_str(); }

  mlt_properties properties_;
  const SnowCatalog& catalog_;
  int length_;
};

// Every value the frames depend on, as text: a change anywhere makes the
// instances form their motion sums anew.
std::string ValuesKey(mlt_properties properties, const SnowCatalog& catalog, int length) {
  std::string key = std::to_string(length);
  for (const SnowParam& param : catalog.params) {
    const char* text = mlt_properties_get(properties, param.property.c_str());
    key += '\n';
    key += text != nullptr ? text : "";
  }
  return key;
}

HostRational Ratio(int part, int whole) {
  if (part <= 0 || whole <= 0 || part == whole) return {1, 1};
  const int common = std::gcd(part, whole);
  return {part / common, static_cast<uint32_t>(whole / common)};
}

void TellOnce(mlt_filter filter, std::atomic<bool>& told, const std::string& what) {
  if (!told.exchange(true)) {
    mlt_log_warning(MLT_FILTER_SERVICE(filter), "%s; such frames pass through unchanged\n", what.c_str());
  }
}

int GetImage(mlt_frame frame, uint8_t** image, mlt_image_format* format, int* width, int* height, int writable) {
  (void)writable;
  auto filter = static_cast<mlt_filter>(mlt_frame_pop_service(frame));
  mlt_properties properties = MLT_FILTER_PROPERTIES(filter);
  auto* state = static_cast<FilterState*>(mlt_properties_get_data(properties, kState, nullptr));
  const mlt_position position = mlt_filter_get_position(filter, frame);
  const int length = mlt_filter_get_length2(filter, frame);

  *format = mlt_image_rgba;
  const int error = mlt_frame_get_image(frame, image, format, width, height, 1);
  if (error != 0 || state == nullptr || !state->catalog->loaded() || *image == nullptr) return error;
  if (*format != mlt_image_rgba) {
    TellOnce(filter, state->toldFormat, std::string("brivane: the frames came as ") + mlt_image_format_name(*format) +
                                            ", not rgba");
    return 0;
  }
  mlt_profile profile = mlt_service_profile(MLT_FILTER_SERVICE(filter));
  if (profile == nullptr || profile->frame_rate_num <= 0 || profile->frame_rate_den <= 0) {
    TellOnce(filter, state->toldRate, "brivane: the profile gives no frame rate");
    return 0;
  }

  try {
    const int common = std::gcd(profile->frame_rate_num, profile->frame_rate_den);
    const PropertyValues values(properties, *state->catalog, length);
    const std::string key = ValuesKey(properties, *state->catalog, length);
    SnowFrame snow;
    snow.position = position;
    snow.timeScale = static_cast<uint32_t>(profile->frame_rate_num / common);
    snow.frameDuration = profile->frame_rate_den / common;
    snow.rgba = *image;
    snow.width = *width;
    snow.height = *height;
    snow.downsampleX = Ratio(*width, profile->width);
    snow.downsampleY = Ratio(*height, profile->height);
    snow.pixelAspect = Ratio(profile->sample_aspect_num, profile->sample_aspect_den);
    snow.values = &values;
    snow.valuesKey = &key;

    std::unique_ptr<SnowInstance> instance = state->pool.Acquire(position);
    std::string message;
    const RenderOutcome outcome = instance->Render(snow, &message);
    state->pool.Release(std::move(instance));
    if (outcome != RenderOutcome::kDrawn) TellOnce(filter, state->toldFailure, "brivane: " + message);
  } catch (const std::exception& failure) {
    TellOnce(filter, state->toldFailure, std::string("brivane: ") + failure.what());
  } catch (...) {
    TellOnce(filter, state->toldFailure, "brivane: an unknown failure");
  }
  return 0;
}

mlt_frame Process(mlt_filter filter, mlt_frame frame) {
  mlt_frame_push_service(frame, filter);
  mlt_frame_push_get_image(frame, GetImage);
  return frame;
}

void DeleteState(void* state) { delete static_cast<FilterState*>(state); }

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

void* InitFilter(mlt_profile, mlt_service_type, const char*, const void*) {
  try {
    std::shared_ptr<const SnowCatalog> catalog = ModuleCatalog();
    mlt_filter filter = mlt_filter_new();
    if (filter == nullptr) return nullptr;
    mlt_properties properties = MLT_FILTER_PROPERTIES(filter);
    if (!catalog->loaded()) {
      static std::atomic<bool> told{false};
      if (!told.exchange(true)) {
        mlt_log_error(MLT_FILTER_SERVICE(filter), "brivane: %s; frames pass through unchanged\n",
                      catalog->failure.c_str());
      }
    }
    for (const SnowParam& param : catalog->params) {
      mlt_properties_set(properties, param.property.c_str(), Number(param.defaultValue).c_str());
    }
    mlt_properties_set_data(properties, kState, new FilterState(catalog), 0, DeleteState, nullptr);
    filter->process = Process;
    return filter;
  } catch (...) {
    return nullptr;
  }
}

// The metadata lives beside the plug-in library, in the module's own folder,
// so a module folder anywhere (installed, a user's, a build tree) is whole.
mlt_properties Metadata(mlt_service_type, const char*, void* file) {
  const std::string path =
      brivane_adapters::LoadedModuleFolder().value_or(".") + "/" + kService + "/" + static_cast<const char*>(file);
  struct stat facts{};
  if (stat(path.c_str(), &facts) != 0 || !S_ISREG(facts.st_mode)) return nullptr;
  return mlt_properties_parse_yaml(path.c_str());
}

}  // namespace

}  // namespace brivane_mlt

extern "C" __attribute__((visibility("default"))) void mlt_register(mlt_repository repository) {
  mlt_repository_register(repository, mlt_service_filter_type, brivane_mlt::kService,
                          brivane_mlt::InitFilter);
  mlt_repository_register_metadata(repository, mlt_service_filter_type, brivane_mlt::kService,
                                   brivane_mlt::Metadata, const_cast<char*>(brivane_mlt::kMetadataFileName));
}
