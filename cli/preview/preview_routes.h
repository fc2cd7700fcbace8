// What the preview answers, apart from the HTTP library that carries it:
// the token check every request goes through, the page, the session's facts,
// the command lines of the page's settings, and the header line that goes
// before a rendered frame. Everything here is a function of the request and
// the session alone, so the fuzzer drives it as it is.
#pragma once

#include <optional>
#include <string>

#include "preview/command_lines.h"
#include "preview/preview_session.h"
#include "preview/render_pool.h"

namespace brivane_cli {

struct RouteReply {
  int status = 200;
  std::string contentType;
  std::string body;
};

// The media type of /frame's answer: one line of JSON (the frame's number
// and checksum, its render time, or the reason it has none), a line feed,
// then the PNG file of the frame.
inline constexpr const char* kFrameContentType = "application/x-brivane-frame";

class PreviewRoutes {
 public:
  PreviewRoutes(const PreviewSession& session, std::string token, int workers);

  // Whether the query carries the run's token, once.
  bool Admits(const QueryParams& query) const;

  // GET of "/", "/session" and "/commands"; nullopt for any other path.
  std::optional<RouteReply> Reply(const std::string& path, const QueryParams& query) const;

  const PreviewSession& session() const { return session_; }

 private:
  std::string SessionJson() const;

  const PreviewSession& session_;
  const std::string token_;
  const int workers_;
};

// The page's settings that are wrong, as /frame and /commands answer them.
RouteReply RefusedSettings(const std::string& message);

// The line before a finished job's PNG (with no PNG after an error).
std::string FrameHeaderLine(const FrameJob& job);

std::string CommandsJson(const PreviewCommands& commands);

}  // namespace brivane_cli
