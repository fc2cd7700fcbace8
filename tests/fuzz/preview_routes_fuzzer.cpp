// Feeds any request target ("/frame?frame=12&speed=0:1,12:2") to the
// preview's routes, decoded as its HTTP library decodes a request line, over
// two sessions of the real plug-in's sliders (the backdrop at 24 fps, and at
// 30000/1001 with a downsample to start from). The token check answers
// yes or no; a route answers a page, JSON or a refusal; the page's settings
// either become a plan of one frame inside the session or throw the usage
// CliError; their command lines and the frame's header line are well-formed
// UTF-8. A crash, a sanitizer report, any other exception or a broken
// promise is a finding. Nothing renders: the reading of requests is the
// surface here (the plug-in has its own fuzzer).
#include <httplib.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

#include "platform/cli_error.h"
#include "preview/command_lines.h"
#include "effect/effect_setup.h"
#include "brivane_host/host.h"
#include "brivane_host/plugin_library.h"
#include "preview/preview_routes.h"
#include "preview/preview_session.h"
#include "preview/render_pool.h"

namespace {

const std::atomic<bool> kNotCancelled{false};

using namespace brivane_cli;

constexpr const char* kToken = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

[[noreturn]] void Finding(const std::string& what) {
  std::fprintf(stderr, "preview_routes_fuzzer finding: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

void Expect(bool promise, const std::string& what) {
  if (!promise) Finding(what);
}

// Well-formed UTF-8 without control bytes but the JSON line's own ending.
bool CleanUtf8(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    size_t length = c < 0x80 ? 1 : (c >= 0xC2 && c <= 0xDF) ? 2 : (c >= 0xE0 && c <= 0xEF) ? 3 : (c >= 0xF0 && c <= 0xF4) ? 4 : 0;
    if (length == 0 || i + length > text.size() || (c < 0x20 && c != '\n') || c == 0x7F) return false;
    for (size_t k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    i += length;
  }
  return true;
}

struct Sessions {
  brivane_host::PluginLibrary library{BRIVANE_PLUGIN_PATH};
  brivane_host::Host host{library};
  PreviewSession backdrop;
  PreviewSession ntsc;
  std::unique_ptr<PreviewRoutes> backdropRoutes;
  std::unique_ptr<PreviewRoutes> ntscRoutes;

  Sessions() {
    SetUpEffect(host);
    std::unique_ptr<FrameSource> source;
    backdrop = OpenPreviewSession({.size = "64x36"}, host.declaredParams(), source, kNotCancelled);
    ntsc = OpenPreviewSession({.size = "4000x36", .fps = "30000/1001"}, host.declaredParams(), source, kNotCancelled);
    backdropRoutes = std::make_unique<PreviewRoutes>(backdrop, kToken, 2);
    ntscRoutes = std::make_unique<PreviewRoutes>(ntsc, kToken, 4);
  }
};

Sessions& TheSessions() {
  static Sessions* sessions = new Sessions();  // kept to the end: the plug-in stays loaded
  return *sessions;
}

void CheckFrameQuery(const PreviewSession& session, const QueryParams& query) {
  FrameQuery frame;
  try {
    frame = ParseFrameQuery(session, query);
  } catch (const CliError& error) {
    Expect(error.exitCode() == kExitUsage, std::string("a refusal that is not a usage error: ") + error.what());
    return;
  }
  Expect(frame.frame >= session.frames.first && frame.frame <= session.frames.last, "a frame outside the session");
  Expect(frame.plan.frames.first == frame.frame && frame.plan.frames.last == frame.frame, "a plan of other frames");
  for (const std::string& argument : frame.settingArguments)
    Expect(argument.rfind("--", 0) == 0 && argument.find('=') != std::string::npos, "a setting not in --flag=value form");
  // The flags read back as the same plan: the command line is what rendered.
  std::vector<std::string> again = session.sourceArguments;
  again.insert(again.end(), frame.settingArguments.begin(), frame.settingArguments.end());
  again.push_back("--frame=" + std::to_string(frame.frame));
  const RenderPlan replan = ResolvePlan(ParseRenderSettings(ParseRenderArguments(again, session.sliders)), session.facts);
  Expect(replan.layerWidth == frame.plan.layerWidth && replan.layerHeight == frame.plan.layerHeight &&
             replan.shutterAngle == frame.plan.shutterAngle && replan.quality == frame.plan.quality &&
             replan.sliders.size() == frame.plan.sliders.size(),
         "the setting flags read back as another plan");

  const PreviewCommands commands = CommandsFor(session, frame);
  for (const std::string* text : {&commands.render, &commands.ffmpeg, &commands.melt, &commands.kdenlive})
    Expect(!text->empty() && CleanUtf8(*text), "a command line that is not clean UTF-8: " + *text);
  Expect(CleanUtf8(CommandsJson(commands)), "commands JSON that is not clean UTF-8");

  FrameJob job(frame);
  job.Cancel();
  const std::string head = FrameHeaderLine(job);
  Expect(!head.empty() && head.back() == '\n' && head.find('\n') == head.size() - 1 && CleanUtf8(head),
         "a frame header that is not one clean line");
}

void CheckRoutes(const PreviewRoutes& routes, const std::string& path, const QueryParams& query) {
  const bool admitted = routes.Admits(query);
  size_t tokens = 0;
  bool right = false;
  for (const auto& [name, value] : query)
    if (name == "token") {
      ++tokens;
      right = value == kToken;
    }
  Expect(admitted == (tokens == 1 && right), "the token check disagrees with the token");
  if (const std::optional<RouteReply> reply = routes.Reply(path, query)) {
    Expect(reply->status == 200 || reply->status == 400, "a route answered " + std::to_string(reply->status));
    Expect(!reply->contentType.empty(), "a reply without a media type");
    if (reply->contentType.rfind("application/json", 0) == 0) Expect(CleanUtf8(reply->body), "JSON that is not clean UTF-8");
  } else {
    Expect(path != "/" && path != "/session" && path != "/commands", "a route that did not answer");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  Sessions& sessions = TheSessions();
  const bool ntsc = (data[0] & 1) != 0;
  const std::string target(reinterpret_cast<const char*>(data + 1), size - 1);
  // As the HTTP library reads a request line's target.
  const size_t mark = target.find('?');
  const std::string path = httplib::detail::decode_url(target.substr(0, mark), false);
  httplib::Params params;
  if (mark != std::string::npos) httplib::detail::parse_query_text(target.substr(mark + 1), params);
  const QueryParams query(params.begin(), params.end());
  try {
    CheckRoutes(ntsc ? *sessions.ntscRoutes : *sessions.backdropRoutes, path, query);
    CheckFrameQuery(ntsc ? sessions.ntsc : sessions.backdrop, query);
  } catch (const std::exception& error) {
    Finding(std::string("an exception escaped: ") + error.what());
  } catch (...) {
    Finding("an exception of no known type escaped");
  }
  return 0;
}
