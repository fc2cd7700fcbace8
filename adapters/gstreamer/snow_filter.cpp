// The element's GObject side: class, properties, caps and the per-frame
// translation of a buffer's time and the property values into a render.
//
// Time: a buffer's stream time decides its frame (stream_clock.h). Stream
// time is the position in the media, kept across seeks and pauses, and the
// time GStreamer's controller keys properties by; running time restarts at
// every flushing seek, so a seek would restart the snowfall.
#include "snow_filter.h"

#include <gst/video/gstvideofilter.h>
#include <gst/video/video.h>

#include <array>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include "params/slider_table.h"
#include "snow_instance.h"
#include "snow_properties.h"
#include "snow_settings.h"

GST_DEBUG_CATEGORY_STATIC(brivane_snow_debug);
#define GST_CAT_DEFAULT brivane_snow_debug

namespace {

using brivane_gst::SnowProperties;
using brivane_gst::SnowProperty;

// What the element keeps besides its GObject parts. The settings are the
// application's; everything else belongs to the streaming thread.
struct ElementState final : brivane_gst::SliderTimeline {
  brivane_gst::SnowSettings settings;
  std::unique_ptr<brivane_gst::SnowInstance> instance;
  std::optional<brivane_gst::FrameRate> rate;
  std::vector<double> values;
  std::array<GstControlBinding*, brivane::kSliderCount> bindings{};  // the frame's animated sliders
  bool refusedRate = false;  // said once: after a refusal each buffer brings the caps again
  bool warnedUntimed = false;
  bool warnedTooLate = false;

  bool ValueAt(int sliderIndex, uint64_t streamTime, double* value) override {
    GstControlBinding* binding = bindings[static_cast<size_t>(sliderIndex - 1)];
    if (binding == nullptr) return false;
    GValue* sampled = gst_control_binding_get_value(binding, streamTime);
    if (sampled == nullptr) return false;
    GValue real = G_VALUE_INIT;
    g_value_init(&real, G_TYPE_DOUBLE);
    const bool got = g_value_transform(sampled, &real) != FALSE;
    if (got) *value = g_value_get_double(&real);
    g_value_unset(&real);
    g_value_unset(sampled);
    g_free(sampled);
    return got;
  }
};

}  // namespace

struct BrivaneSnow {
  GstVideoFilter parent;
  ElementState* state;
};

struct BrivaneSnowClass {
  GstVideoFilterClass parent_class;
};

G_DEFINE_TYPE(BrivaneSnow, brivane_snow, GST_TYPE_VIDEO_FILTER)

namespace {

BrivaneSnow* Self(gpointer object) { return G_TYPE_CHECK_INSTANCE_CAST(object, brivane_snow_get_type(), BrivaneSnow); }

// Property ids are 1 + the entry in SnowProperties().
constexpr guint kFirstPropertyId = 1;

// Quality as the command names it: --quality high|draft.
GType QualityType() {
  static GType type = 0;
  if (g_once_init_enter(&type)) {
    static const GEnumValue values[] = {{1, "High quality", "high"}, {0, "Draft", "draft"}, {0, nullptr, nullptr}};
    g_once_init_leave(&type, g_enum_register_static("BrivaneSnowQuality", values));
  }
  return type;
}

// Full scale 65535 for ARGB64, the effect's byte order for ARGB; any size;
// the rate is checked in set_info, where a variable rate gets its own words.
constexpr char kCaps[] =
    "video/x-raw, format = (string) { ARGB64, ARGB }, width = (int) [ 1, MAX ], height = (int) [ 1, MAX ], "
    "framerate = (fraction) [ 0/1, MAX ]";

void SetProperty(GObject* object, guint id, const GValue* value, GParamSpec* spec) {
  const std::vector<SnowProperty>& properties = SnowProperties();
  const guint entry = id - kFirstPropertyId;
  if (id < kFirstPropertyId || entry >= properties.size()) {
    G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, spec);
    return;
  }
  const double number = properties[entry].kind == brivane_gst::PropertyKind::kQuality ? g_value_get_enum(value)
                                                                                      : g_value_get_double(value);
  Self(object)->state->settings.Set(entry, number);
}

void GetProperty(GObject* object, guint id, GValue* value, GParamSpec* spec) {
  const std::vector<SnowProperty>& properties = SnowProperties();
  const guint entry = id - kFirstPropertyId;
  if (id < kFirstPropertyId || entry >= properties.size()) {
    G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, spec);
    return;
  }
  const double number = Self(object)->state->settings.Get(entry);
  if (properties[entry].kind == brivane_gst::PropertyKind::kQuality) g_value_set_enum(value, number >= 0.5 ? 1 : 0);
  else g_value_set_double(value, number);
}

void Finalize(GObject* object) {
  delete Self(object)->state;
  G_OBJECT_CLASS(brivane_snow_parent_class)->finalize(object);
}

gboolean Start(GstBaseTransform* transform) {
  ElementState& state = *Self(transform)->state;
  try {
    state.instance = std::make_unique<brivane_gst::SnowInstance>(brivane_gst::ElementLibrary());
  } catch (const std::exception& error) {
    GST_ELEMENT_ERROR(transform, LIBRARY, INIT, ("%s", error.what()), (nullptr));
    return FALSE;
  }
  state.rate.reset();
  state.refusedRate = state.warnedUntimed = state.warnedTooLate = false;
  return TRUE;
}

gboolean Stop(GstBaseTransform* transform) {
  Self(transform)->state->instance.reset();
  return TRUE;
}

gboolean SetInfo(GstVideoFilter* filter, GstCaps*, GstVideoInfo* in, GstCaps*, GstVideoInfo*) {
  ElementState& state = *Self(filter)->state;
  const std::optional<brivane_gst::FrameRate> rate = brivane_gst::RateFromCaps(in->fps_n, in->fps_d);
  if (!rate) {
    if (state.refusedRate) return FALSE;
    state.refusedRate = true;
    GST_ELEMENT_ERROR(filter, STREAM, FORMAT,
                      ("brivane needs a fixed frame rate in the caps to time the snow, but the stream's is %d/%d "
                       "(variable); give it one with videorate ! video/x-raw,framerate=25/1 before brivane",
                       in->fps_n, in->fps_d),
                      (nullptr));
    return FALSE;
  }
  brivane_gst::FrameFormat format;
  format.rate = *rate;
  format.deep = GST_VIDEO_INFO_FORMAT(in) == GST_VIDEO_FORMAT_ARGB64;
  format.pixelAspectNum = in->par_n > 0 ? in->par_n : 1;
  format.pixelAspectDen = in->par_d > 0 ? static_cast<uint32_t>(in->par_d) : 1;
  try {
    state.instance->Configure(format);
  } catch (const std::exception& error) {
    GST_ELEMENT_ERROR(filter, LIBRARY, FAILED, ("%s", error.what()), (nullptr));
    return FALSE;
  }
  state.rate = rate;
  return TRUE;
}

// The application's animated sliders for this frame, each held until the
// frame is drawn (an application may let go of a binding meanwhile).
void TakeBindings(BrivaneSnow* self) {
  const std::vector<SnowProperty>& properties = SnowProperties();
  for (size_t i = 0; i < self->state->bindings.size(); ++i) {
    GstControlBinding* binding = gst_object_get_control_binding(GST_OBJECT(self), properties[i].name.c_str());
    if (binding != nullptr && gst_control_binding_is_disabled(binding)) {
      gst_object_unref(binding);
      binding = nullptr;
    }
    self->state->bindings[i] = binding;
  }
}

void DropBindings(BrivaneSnow* self) {
  for (GstControlBinding*& binding : self->state->bindings) {
    if (binding != nullptr) gst_object_unref(binding);
    binding = nullptr;
  }
}

GstFlowReturn TransformFrameInPlace(GstVideoFilter* filter, GstVideoFrame* frame) {
  BrivaneSnow* self = Self(filter);
  ElementState& state = *self->state;
  const GstClockTime pts = GST_BUFFER_PTS(frame->buffer);
  if (!GST_CLOCK_TIME_IS_VALID(pts)) {
    if (!state.warnedUntimed) {
      state.warnedUntimed = true;
      GST_ELEMENT_WARNING(filter, STREAM, FAILED,
                          ("a buffer without a timestamp: it and any like it pass through without snow (the snow's "
                           "time is the buffer's; set do-timestamp=true on a source that has none)"),
                          (nullptr));
    }
    return GST_FLOW_OK;
  }
  guint64 streamTime = pts;
  const GstSegment& segment = GST_BASE_TRANSFORM(filter)->segment;
  if (segment.format == GST_FORMAT_TIME &&
      gst_segment_to_stream_time_full(&segment, GST_FORMAT_TIME, pts, &streamTime) != 1) {
    GST_DEBUG_OBJECT(filter, "buffer at %" GST_TIME_FORMAT " lies before the stream's start: passed through",
                     GST_TIME_ARGS(pts));
    return GST_FLOW_OK;
  }
  const std::optional<brivane_gst::FramePlace> place = brivane_gst::PlaceStreamTime(streamTime, *state.rate);
  if (!place) {
    if (!state.warnedTooLate) {
      state.warnedTooLate = true;
      GST_ELEMENT_WARNING(filter, STREAM, FAILED,
                          ("the stream passed frame %" G_GINT64_FORMAT ", the last the effect draws at %u/%d fps "
                           "(its time has 32 bits, and a frame sums the snow's motion over at most 16777216 frames): "
                           "later frames pass through without snow",
                           brivane_gst::LastPlaceableFrame(*state.rate), state.rate->timeScale,
                           state.rate->frameDuration),
                          (nullptr));
    }
    return GST_FLOW_OK;
  }

  // Animated properties take their values at the frame's own time, as the
  // effect samples the sliders at earlier frames.
  gst_object_sync_values(GST_OBJECT(filter),
                         brivane_gst::StreamTimeOfHostTime(place->hostTime, state.rate->timeScale));
  state.settings.Snapshot(state.values);
  brivane_gst::FramePixels pixels;
  pixels.data = GST_VIDEO_FRAME_PLANE_DATA(frame, 0);
  pixels.stride = GST_VIDEO_FRAME_PLANE_STRIDE(frame, 0);
  pixels.width = GST_VIDEO_FRAME_WIDTH(frame);
  pixels.height = GST_VIDEO_FRAME_HEIGHT(frame);
  TakeBindings(self);
  GstFlowReturn result = GST_FLOW_OK;
  try {
    state.instance->Render(*place, pixels, state.values, &state);
  } catch (const std::exception& error) {
    GST_ELEMENT_ERROR(filter, LIBRARY, FAILED, ("%s", error.what()), (nullptr));
    result = GST_FLOW_ERROR;
  }
  DropBindings(self);
  return result;
}

}  // namespace

static void brivane_snow_class_init(BrivaneSnowClass* klass) {
  GST_DEBUG_CATEGORY_INIT(brivane_snow_debug, "brivane", 0, "the Brivane snow element");
  GObjectClass* object_class = G_OBJECT_CLASS(klass);
  object_class->set_property = SetProperty;
  object_class->get_property = GetProperty;
  object_class->finalize = Finalize;

  const auto flags = static_cast<GParamFlags>(G_PARAM_READWRITE | GST_PARAM_CONTROLLABLE | GST_PARAM_MUTABLE_PLAYING);
  const std::vector<SnowProperty>& properties = SnowProperties();
  for (guint entry = 0; entry < properties.size(); ++entry) {
    const SnowProperty& p = properties[entry];
    GParamSpec* spec =
        p.kind == brivane_gst::PropertyKind::kQuality
            ? g_param_spec_enum(p.name.c_str(), p.nick.c_str(), p.blurb.c_str(), QualityType(),
                                static_cast<gint>(p.defaultValue), flags)
            : g_param_spec_double(p.name.c_str(), p.nick.c_str(), p.blurb.c_str(), p.minimum, p.maximum,
                                  p.defaultValue, flags);
    g_object_class_install_property(object_class, kFirstPropertyId + entry, spec);
  }

  GstElementClass* element_class = GST_ELEMENT_CLASS(klass);
  gst_element_class_set_static_metadata(element_class, "Brivane snow", "Filter/Effect/Video",
                                        "Falling snow with depth and motion blur over the video, 8 or 16 bits a "
                                        "channel, frame for frame as brivane render draws it",
                                        "the Brivane developers");
  GstCaps* caps = gst_caps_from_string(kCaps);
  gst_element_class_add_pad_template(element_class, gst_pad_template_new("sink", GST_PAD_SINK, GST_PAD_ALWAYS, caps));
  gst_element_class_add_pad_template(element_class, gst_pad_template_new("src", GST_PAD_SRC, GST_PAD_ALWAYS, caps));
  gst_caps_unref(caps);

  GstBaseTransformClass* transform_class = GST_BASE_TRANSFORM_CLASS(klass);
  transform_class->start = Start;
  transform_class->stop = Stop;
  transform_class->passthrough_on_same_caps = FALSE;
  GstVideoFilterClass* filter_class = GST_VIDEO_FILTER_CLASS(klass);
  filter_class->set_info = SetInfo;
  filter_class->transform_frame_ip = TransformFrameInPlace;
}

static void brivane_snow_init(BrivaneSnow* self) { self->state = new ElementState(); }
