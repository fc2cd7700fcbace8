// The preview's HTTP server (Debian's cpp-httplib) on 127.0.0.1 only. Every
// request without the run's token gets 403 and nothing else; the rest is
// PreviewRoutes and the render pool. A few threads serve the connections,
// and the connections waiting for one are bounded: past that, new ones wait
// in the kernel's backlog. A frame's answer waits for its render while
// watching its connection: a client that goes away cancels its frame.
#pragma once

#include <atomic>
#include <memory>

#include "preview/preview_routes.h"
#include "preview/render_pool.h"

namespace httplib {
class Server;
}

namespace brivane_cli {

// Threads serving connections (a browser keeps up to six open), the
// accepted connections that may wait for one, and the connections the
// kernel holds before they are accepted.
inline constexpr int kServerThreads = 12;
inline constexpr int kWaitingConnections = 32;
inline constexpr int kListenBacklog = 64;

class PreviewServer {
 public:
  // Binds 127.0.0.1:`port` (0: any free port). Throws CliError.
  PreviewServer(const PreviewRoutes& routes, RenderPool& pool, int port);
  ~PreviewServer();
  PreviewServer(const PreviewServer&) = delete;
  PreviewServer& operator=(const PreviewServer&) = delete;

  int port() const { return port_; }
  // Serves on the calling thread until Stop(); false if it ended by itself.
  bool Run();
  // From any thread: no new connection is taken, every answer waiting for
  // a frame gives up, and Run() returns once the connections are closed.
  void Stop();

 private:
  void Route();

  const PreviewRoutes& routes_;
  RenderPool& pool_;
  std::unique_ptr<httplib::Server> server_;
  std::atomic<bool> stopping_{false};
  int listeningSocket_ = -1;
  int port_ = 0;
};

}  // namespace brivane_cli
