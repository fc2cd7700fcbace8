#include "preview/preview_server.h"

#include <httplib.h>
#include <sys/socket.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/cli_error.h"
#include "preview/connection_socket.h"

namespace brivane_cli {
namespace {

// How long a frame's answer waits for its render before it looks at its
// connection again.
constexpr std::chrono::milliseconds kConnectionCheck{20};

// The library's thread pool with a bound on the connections waiting for a
// thread: the thread that accepts them waits instead.
class BoundedThreadPool : public httplib::TaskQueue {
 public:
  BoundedThreadPool(int threads, int maxWaiting, const std::atomic<bool>& stopping)
      : maxWaiting_(static_cast<size_t>(maxWaiting)), stopping_(stopping) {
    for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { Work(); });
  }

  void enqueue(std::function<void()> connection) override {
    {
      std::unique_lock lock(mutex_);
      // Checked in slices: stopping is raised from outside the pool.
      while (waiting_.size() >= maxWaiting_ && !stopping_)
        changed_.wait_for(lock, std::chrono::milliseconds(50));
      waiting_.push_back(std::move(connection));
    }
    changed_.notify_all();
  }

  void shutdown() override {
    {
      std::lock_guard lock(mutex_);
      shutdown_ = true;
    }
    changed_.notify_all();
    for (std::thread& thread : threads_) thread.join();
  }

 private:
  void Work() {
    for (;;) {
      std::function<void()> connection;
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return shutdown_ || !waiting_.empty(); });
        if (waiting_.empty()) return;
        connection = std::move(waiting_.front());
        waiting_.pop_front();
      }
      changed_.notify_all();
      connection();  // serves it and closes it
    }
  }

  const size_t maxWaiting_;
  const std::atomic<bool>& stopping_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> waiting_;
  bool shutdown_ = false;
  std::vector<std::thread> threads_;
};

QueryParams QueryOf(const httplib::Request& request) {
  return QueryParams(request.params.begin(), request.params.end());
}

void SetReply(httplib::Response& response, const RouteReply& reply) {
  response.status = reply.status;
  response.set_content(reply.body, reply.contentType);
}

}  // namespace

PreviewServer::PreviewServer(const PreviewRoutes& routes, RenderPool& pool, int port)
    : routes_(routes), pool_(pool), server_(std::make_unique<httplib::Server>()) {
  httplib::Server& server = *server_;
  // The library's default also sets SO_REUSEPORT, which would let another
  // program bind the same port beside us.
  server.set_socket_options([this](int socket) {
    listeningSocket_ = socket;
    int yes = 1;
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  server.new_task_queue = [this] { return new BoundedThreadPool(kServerThreads, kWaitingConnections, stopping_); };
  // Short waits on idle and slow connections, so that Stop() is quick.
  server.set_keep_alive_timeout(1);
  server.set_keep_alive_max_count(1000);
  server.set_read_timeout(2, 0);
  server.set_write_timeout(5, 0);
  server.set_payload_max_length(4096);
  Route();

  const int bound = port == 0 ? server.bind_to_any_port("127.0.0.1") : (server.bind_to_port("127.0.0.1", port) ? port : -1);
  // The library listens with a queue of five: when its one accepting thread
  // waits for the CPU, a burst of connections overflows it, and the client
  // of each one past it tries again only a second later. Listening again
  // lengthens the queue.
  if (bound <= 0 || listeningSocket_ < 0 || listen(listeningSocket_, kListenBacklog) != 0) {
    const int error = errno;
    throw CliError("cannot listen on 127.0.0.1:" + std::to_string(port) + ": " +
                   (error != 0 ? std::strerror(error) : "the address cannot be bound"));
  }
  port_ = bound;
}

PreviewServer::~PreviewServer() { Stop(); }

bool PreviewServer::Run() { return server_->listen_after_bind() || stopping_; }

void PreviewServer::Stop() {
  stopping_ = true;
  server_->stop();
}

void PreviewServer::Route() {
  httplib::Server& server = *server_;
  server.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
    if (routes_.Admits(QueryOf(request))) return httplib::Server::HandlerResponse::Unhandled;
    response.status = 403;  // and nothing else: no body, no hint
    return httplib::Server::HandlerResponse::Handled;
  });
  server.set_post_routing_handler([](const httplib::Request&, httplib::Response& response) {
    if (response.status == 403) return;
    response.set_header("Cache-Control", "no-store");
    response.set_header("X-Content-Type-Options", "nosniff");
    response.set_header("Referrer-Policy", "no-referrer");
    response.set_header("Content-Security-Policy",
                        "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; "
                        "img-src blob:; connect-src 'self'; base-uri 'none'; form-action 'none'");
  });
  server.set_exception_handler([](const httplib::Request&, httplib::Response& response, std::exception_ptr) {
    SetReply(response, {500, "text/plain; charset=utf-8", "internal error"});
  });
  server.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
    const QueryParams query = QueryOf(request);
    if (request.path != "/frame") {
      if (const std::optional<RouteReply> reply = routes_.Reply(request.path, query))
        SetReply(response, *reply);
      else
        SetReply(response, {404, "text/plain; charset=utf-8", "no such page"});
      return;
    }
    FrameQuery frameQuery;
    try {
      frameQuery = ParseFrameQuery(routes_.session(), query);
    } catch (const CliError& error) {
      return SetReply(response, RefusedSettings(error.what()));
    }
    const std::optional<int> connection =
        FindConnectionSocket({request.local_addr, request.local_port, request.remote_addr, request.remote_port});
    std::shared_ptr<FrameJob> job = pool_.Submit(std::move(frameQuery));
    if (!job)
      return SetReply(response, {503, "text/plain; charset=utf-8",
                                 "busy: " + std::to_string(pool_.maxJobs()) + " frames are already asked for"});
    response.set_chunked_content_provider(
        kFrameContentType,
        [job, connection](size_t, httplib::DataSink& sink) {
          if (!job->WaitFor(kConnectionCheck)) {
            // The library's own check only peeks at the next byte: it takes
            // a client that sent more than its request and left for one
            // still there.
            if (connection ? !PeerHasLeft(*connection) : sink.is_writable()) return true;  // asked again later
            job->Cancel();  // the client has gone
            return false;
          }
          const std::string head = FrameHeaderLine(*job);
          bool written = sink.write(head.data(), head.size());
          if (written && job->frame())
            written = sink.write(reinterpret_cast<const char*>(job->frame()->png.data()), job->frame()->png.size());
          if (written) sink.done();
          return written;
        },
        [job](bool success) {
          if (!success) job->Cancel();
        });
  });
}

}  // namespace brivane_cli
