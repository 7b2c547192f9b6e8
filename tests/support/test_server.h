#pragma once

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testing_support {

/// One scripted reply of the test server.
struct Reply {
  int status = 200;
  std::string body;
  std::string content_type = "text/plain; charset=utf-8";
  std::vector<std::pair<std::string, std::string>> headers;
  int delay_ms = 0;   // wait before answering
  bool drop = false;  // send the head, then close the connection without a body
  bool hold = false;  // answer only once the test calls release_held() (or the server stops)
  /// Close the connection once the request, body included, has been read,
  /// without answering: the client sees an empty reply.
  bool close_after_body = false;
  /// Send the body one byte at a time, this many milliseconds apart.
  int drip_ms = 0;
  /// When above the body's size: promise this many bytes, send the body,
  /// then close the connection (a reply cut short).
  std::size_t promised_length = 0;
};

/// A reply of `status` with `body`, by default of the type a PHP site sends.
inline Reply reply(int status, std::string body,
                   std::string content_type = "text/html; charset=utf-8") {
  Reply made;
  made.status = status;
  made.body = std::move(body);
  made.content_type = std::move(content_type);
  return made;
}

/// A JSON reply as a MacCMS site sends it.
inline Reply json_reply(std::string body) {
  Reply reply;
  reply.body = std::move(body);
  reply.content_type = "application/json; charset=utf-8";
  return reply;
}

/// A body sent one byte every `gap_ms` milliseconds: a server that is never
/// silent for long and never done.
Reply dripping_reply(std::string body, int gap_ms);

/// A small body that expands to `expanded_bytes` zero bytes once decoded,
/// compressed `layers` times ("Content-Encoding: gzip, gzip" for two).
Reply gzip_bomb(std::size_t expanded_bytes, int layers);

/// What the server received.
struct RecordedRequest {
  std::string method;
  std::string path;    // without the query
  std::string target;  // path and query as sent
  std::string body;
  int client_port = 0;                              // the same on a kept connection
  std::multimap<std::string, std::string> headers;  // lower-case names
  std::multimap<std::string, std::string> params;   // query and form fields, decoded

  std::string header(const std::string& name) const;
  std::string param(const std::string& name) const;
};

/// A scripted HTTP server on 127.0.0.1 and a free port, for tests only.
/// Routes are exact paths; any method is accepted. Every request is recorded.
class TestServer {
 public:
  using Handler = std::function<Reply(const RecordedRequest&)>;

  /// Whether a connection stays open for further requests. Closing it after
  /// each reply lets the server stop at once; an idle kept connection holds
  /// up the stop for the keep-alive time-out (1 s).
  enum class Connections { kClosedAfterEachReply, kKept };

  /// Listens on a free port of 127.0.0.1.
  explicit TestServer(Connections connections = Connections::kClosedAfterEachReply);
  ~TestServer();
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  int port() const { return port_; }
  /// http://127.0.0.1:PORT followed by `path_and_query`.
  std::string url(const std::string& path_and_query = "/") const;

  /// Answers every request to `path` with `handler`.
  void on(const std::string& path, Handler handler);
  /// Answers successive requests to `path` with `replies` in turn; the last one repeats.
  void script(const std::string& path, std::vector<Reply> replies);
  /// The same reply every time.
  void serve(const std::string& path, Reply reply) { script(path, {std::move(reply)}); }

  /// Lets every held reply go (held replies wait until this is called).
  void release_held();

  std::vector<RecordedRequest> requests() const;
  std::vector<RecordedRequest> requests_to(const std::string& path) const;

 private:
  void handle(const httplib::Request& request, httplib::Response& response);

  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  mutable std::mutex mutex_;
  std::map<std::string, Handler> handlers_;  // guarded by mutex_
  std::vector<RecordedRequest> requests_;    // guarded by mutex_
  bool released_ = false;                    // guarded by mutex_
  std::condition_variable release_;
  std::atomic<bool> stopping_{false};
};

}  // namespace testing_support
