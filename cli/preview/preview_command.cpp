#include "preview/preview_command.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ostream>
#include <thread>

#include "preview/access_token.h"
#include "platform/cli_error.h"
#include "preview/frame_store.h"
#include "platform/interrupt.h"
#include "preview/preview_routes.h"
#include "preview/preview_server.h"
#include "preview/preview_session.h"
#include "platform/printable_text.h"
#include "platform/process.h"
#include "preview/render_pool.h"
#include "values/value_parsing.h"

namespace brivane_cli {
namespace {

// A few instances: enough to render ahead of playback, few enough to leave
// the machine to the browser.
constexpr int kMaxPreviewWorkers = 4;

int ParsePort(const std::optional<std::string>& text) {
  if (!text) return 0;
  int64_t port = 0;
  if (!ParseInteger(*text, port) || port < 0 || port > 65535)
    throw UsageError("--port: '" + *text + "' is not a port number (0 to 65535; 0: any free port)");
  return static_cast<int>(port);
}

// Starts the desktop's browser on the page. The opener is waited for on a
// thread of its own and never killed: it may be the browser itself.
void OpenInBrowser(const std::string& url) {
  const std::optional<std::string> opener = FindOnPath("xdg-open");
  if (!opener) {
    std::fprintf(stderr, "brivane: --open: xdg-open is not installed; open the address above by hand\n");
    return;
  }
  try {
    auto child = std::make_shared<ChildProcess>(*opener, std::vector<std::string>{url}, ChildProcess::Options{});
    std::thread([child] { child->Wait(); }).detach();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "brivane: --open: %s\n", PrintableText(error.what()).c_str());
  }
}

// Serves on a thread of its own; however the command ends, the server is
// stopped and the thread joined. The server may not be listening yet when
// it is asked to stop, so it is asked until it has.
class ServingThread {
 public:
  explicit ServingThread(PreviewServer& server) : server_(server) {
    thread_ = std::thread([this] {
      endedByItself_ = !server_.Run();
      served_ = true;
    });
  }
  ~ServingThread() { Stop(); }

  bool served() const { return served_; }
  bool endedByItself() const { return served_ && endedByItself_; }
  void Stop() {
    while (!served_) {
      server_.Stop();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (thread_.joinable()) thread_.join();
  }

 private:
  PreviewServer& server_;
  std::atomic<bool> served_{false};
  bool endedByItself_ = false;  // written before served_ is raised
  std::thread thread_;
};

}  // namespace

int RunPreviewCommand(brivane_host::Host& host, const PreviewRequest& request, const std::atomic<bool>& cancelled,
                      std::ostream& out) {
  const int port = ParsePort(request.port);
  std::unique_ptr<FrameSource> source;
  const PreviewSession session = OpenPreviewSession(request, host.declaredParams(), source, cancelled);
  const int workers = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, kMaxPreviewWorkers);

  FrameStore store(std::move(source), [&session] { return OpenSessionSource(session); }, workers);
  RenderPool pool(host, store, workers, 2 * workers);
  const std::string token = NewAccessToken();
  const PreviewRoutes routes(session, token, workers);
  PreviewServer server(routes, pool, port);

  const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/?token=" + token;
  out << url << std::endl;
  std::fprintf(stderr, "brivane: previewing %s, %dx%d, frames %d-%d, on %d instances; Ctrl-C stops\n",
               session.input ? ("'" + PrintableText(*session.input) + "'").c_str() : "the built-in backdrop",
               session.facts.width, session.facts.height, session.frames.first, session.frames.last, workers);

  ServingThread serving(server);
  if (request.open) OpenInBrowser(url);
  while (!cancelled && !serving.served()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // The renders first, so that the answers waiting for them end at once.
  pool.Stop();
  serving.Stop();
  if (serving.endedByItself() && !cancelled)
    throw CliError("the preview's server stopped: it can no longer accept connections");
  std::fprintf(stderr, "brivane: preview stopped\n");
  return InterruptExitCode();
}

}  // namespace brivane_cli
