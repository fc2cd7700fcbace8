#include "preview/preview_routes.h"

#include <cstring>

#include "preview/access_token.h"
#include "platform/cli_error.h"
#include "preview/page_text.h"
#include "preview/preview_page.h"
#include "preview/slider_units.h"
#include "values/value_parsing.h"
#include "plan/value_ranges.h"

namespace brivane_cli {
namespace {

std::string Number(double value) { return ShortestText(value); }

std::string Field(const std::string& name, const std::string& json) { return JsonString(name) + ":" + json; }

std::string Object(const std::vector<std::string>& fields) {
  std::string json = "{";
  for (size_t i = 0; i < fields.size(); ++i) json += (i ? "," : "") + fields[i];
  return json + "}";
}

std::string Array(const std::vector<std::string>& items) {
  std::string json = "[";
  for (size_t i = 0; i < items.size(); ++i) json += (i ? "," : "") + items[i];
  return json + "]";
}

RouteReply Json(std::string body) { return {200, "application/json", std::move(body)}; }

}  // namespace

PreviewRoutes::PreviewRoutes(const PreviewSession& session, std::string token, int workers)
    : session_(session), token_(std::move(token)), workers_(workers) {}

bool PreviewRoutes::Admits(const QueryParams& query) const {
  const std::string* given = nullptr;
  int count = 0;
  for (const auto& [name, value] : query)
    if (name == "token") {
      given = &value;
      ++count;
    }
  return count == 1 && TokenMatches(token_, *given);
}

std::optional<RouteReply> PreviewRoutes::Reply(const std::string& path, const QueryParams& query) const {
  if (path == "/") return RouteReply{200, "text/html; charset=utf-8", std::string(PreviewPageHtml())};
  if (path == "/session") return Json(SessionJson());
  if (path == "/commands") {
    try {
      return Json(CommandsJson(CommandsFor(session_, ParseFrameQuery(session_, query))));
    } catch (const CliError& error) {
      return RefusedSettings(error.what());
    }
  }
  return std::nullopt;
}

RouteReply RefusedSettings(const std::string& message) { return {400, "text/plain; charset=utf-8", message}; }

std::string PreviewRoutes::SessionJson() const {
  const PreviewSession& s = session_;
  std::vector<std::string> sliders;
  for (const SliderFlag& slider : s.sliders) {
    const ParamRecord& record = s.declared[static_cast<size_t>(slider.index - 1)];
    sliders.push_back(Object({
        Field("key", JsonString(slider.flag.substr(2))),
        Field("name", JsonString(slider.name)),
        Field("unit", JsonString(SliderUnit(record))),
        Field("min", Number(record.u.slider.validMin / 65536.0)),
        Field("max", Number(record.u.slider.validMax / 65536.0)),
        Field("sliderMin", Number(record.u.slider.sliderMin / 65536.0)),
        Field("sliderMax", Number(record.u.slider.sliderMax / 65536.0)),
        Field("default", JsonString(Number(slider.defaultRaw / 65536.0))),
        Field("precision", std::to_string(record.u.slider.precision)),
    }));
  }
  // The render command's own defaults for the settings that are not sliders.
  const RenderSettings defaults;
  const auto downsampleText = [](DownsampleFactors factors) {
    return factors.x == factors.y ? std::to_string(factors.x)
                                  : std::to_string(factors.x) + "," + std::to_string(factors.y);
  };
  const std::string rate = std::to_string(s.rate.timeScale) +
                           (s.rate.frameDuration == 1 ? "" : "/" + std::to_string(s.rate.frameDuration));
  return Object({
      Field("input", s.input ? JsonString(*s.input) : "null"),
      Field("width", std::to_string(s.facts.width)),
      Field("height", std::to_string(s.facts.height)),
      Field("first", std::to_string(s.frames.first)),
      Field("last", std::to_string(s.frames.last)),
      Field("fps", Number(static_cast<double>(s.rate.timeScale) / s.rate.frameDuration)),
      Field("rate", JsonString(rate)),
      Field("workers", std::to_string(workers_)),
      Field("sliders", Array(sliders)),
      Field("shutterAngle", Object({Field("key", JsonString("shutter-angle")),
                                    Field("min", Number(-kMaxShutterDegrees)),
                                    Field("max", Number(kMaxShutterDegrees)),
                                    Field("default", JsonString(Number(defaults.shutterAngle / 65536.0 * 360.0)))})),
      Field("quality", Object({Field("key", JsonString("quality")),
                               Field("default", JsonString(defaults.quality == 1 ? "high" : "draft"))})),
      Field("downsample", Object({Field("key", JsonString("downsample")),
                                  Field("default", JsonString(downsampleText(defaults.downsample))),
                                  Field("start", JsonString(downsampleText(s.startDownsample)))})),
      Field("pixelAspect", Object({Field("key", JsonString("pixel-aspect")),
                                   Field("default", JsonString(std::to_string(defaults.pixelAspect.num) + "/" +
                                                               std::to_string(defaults.pixelAspect.den)))})),
  });
}

std::string FrameHeaderLine(const FrameJob& job) {
  std::vector<std::string> fields{Field("frame", std::to_string(job.query().frame))};
  if (const std::optional<RenderedFrame>& frame = job.frame()) {
    fields.push_back(Field("checksum", JsonString(frame->checksum)));
    fields.push_back(Field("renderMilliseconds", Number(frame->renderMilliseconds)));
    fields.push_back(Field("width", std::to_string(frame->width)));
    fields.push_back(Field("height", std::to_string(frame->height)));
    fields.push_back(Field("bytes", std::to_string(frame->png.size())));
  } else {
    fields.push_back(Field("error", JsonString(job.error())));
  }
  return Object(fields) + "\n";
}

std::string CommandsJson(const PreviewCommands& commands) {
  std::vector<std::string> notes;
  for (const std::string& note : commands.notes) notes.push_back(JsonString(note));
  return Object({Field("render", JsonString(commands.render)), Field("ffmpeg", JsonString(commands.ffmpeg)),
                 Field("melt", JsonString(commands.melt)), Field("kdenlive", JsonString(commands.kdenlive)),
                 Field("notes", Array(notes))});
}

}  // namespace brivane_cli
