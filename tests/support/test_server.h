#pragma once

#include <httplib.h>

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
};

/// What the server received.
struct RecordedRequest {
  std::string method;
  std::string path;    // without the query
  std::string target;  // path and query as sent
  std::string body;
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

  /// Listens on `port` of 127.0.0.1; 0 picks a free port.
  explicit TestServer(int port = 0);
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
};

}  // namespace testing_support
