/*
 * Runs an HTTP server on a free loopback port in its own thread and turns Reply values into normal
 * or deliberately broken responses. Each request is recorded under mutex_, then matched by its
 * exact path to a handler, whose Reply decides how the answer goes out: after an optional delay
 * and hold, the first that applies of closing, dripping, a short body, a drop or plain content.
 * The destructor uses stopping_ and released_ to end replies still in progress before it joins the
 * thread.
 */
#include "support/test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <stdexcept>

namespace testing_support {

namespace {

int port_of(const sockaddr_in& address) { return ntohs(address.sin_port); }

// httplib hands a handler no socket: the connection is found among the
// process's descriptors by its two ports, and shut down both ways, so that
// the client reads the end of the stream where it waits for a reply.
void close_connection(const httplib::Request& request) {
  // A client in the same process owns the other end with the ports swapped: for server port 8000
  // and client port 50000, only the server's end has local 8000 and peer 50000.
  for (int fd = 0; fd < 4096; ++fd) {
    sockaddr_in local{};
    sockaddr_in peer{};
    socklen_t local_size = sizeof local;
    socklen_t peer_size = sizeof peer;
    // Files, closed descriptors and the listening socket, which has no peer, fail one of these
    // calls and are skipped.
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &local_size) != 0 ||
        ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peer_size) != 0 ||
        local.sin_family != AF_INET || peer.sin_family != AF_INET) {
      continue;
    }
    if (port_of(local) == request.local_port && port_of(peer) == request.remote_port) {
      ::shutdown(fd, SHUT_RDWR);
      return;
    }
  }
}

}  // namespace

Reply dripping_reply(std::string body, int gap_ms) {
  Reply reply;
  reply.body = std::move(body);
  // A type httplib never compresses: compression would gather the bytes.
  reply.content_type = "application/octet-stream";
  reply.drip_ms = gap_ms;
  return reply;
}

Reply gzip_bomb(std::size_t expanded_bytes, int layers) {
  std::string body(expanded_bytes, '\0');
  std::string encoding;
  // Each layer compresses the output of the one before, so two layers are labelled "gzip, gzip"
  // and a client must unpack twice to reach the zeros.
  for (int layer = 0; layer < layers; ++layer) {
    std::string compressed;
    httplib::detail::gzip_compressor compressor;
    compressor.compress(body.data(), body.size(), true, [&](const char* data, size_t size) {
      compressed.append(data, size);
      return true;
    });
    body = std::move(compressed);
    encoding += encoding.empty() ? "gzip" : ", gzip";
  }
  Reply reply;
  reply.body = std::move(body);
  reply.content_type = "application/octet-stream";
  reply.headers = {{"Content-Encoding", encoding}};
  return reply;
}

std::string RecordedRequest::header(const std::string& name) const {
  // handle() stores header names in lower case, so the name asked for is lowered too; a missing
  // header and an empty one both give "".
  std::string lower;
  for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  auto it = headers.find(lower);
  return it == headers.end() ? "" : it->second;
}

std::string RecordedRequest::param(const std::string& name) const {
  auto it = params.find(name);
  return it == params.end() ? "" : it->second;
}

TestServer::TestServer(Connections connections) {
  auto dispatch = [this](const httplib::Request& request, httplib::Response& response) {
    handle(request, response);
  };
  server_.Get(".*", dispatch);
  server_.Post(".*", dispatch);
  server_.Put(".*", dispatch);
  server_.Delete(".*", dispatch);
  // Idle keep-alive connections would hold up stop() for the default 5 s.
  server_.set_keep_alive_timeout(1);
  if (connections == Connections::kClosedAfterEachReply) server_.set_keep_alive_max_count(1);
  // Binding before the thread starts makes the port known here, and connections can queue before
  // the constructor returns.
  port_ = server_.bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("test server could not bind 127.0.0.1");
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TestServer::~TestServer() {
  // The order matters: dripping replies see the flag at their next byte and held ones are woken,
  // so that the server's workers can finish and join() does not wait on them.
  stopping_ = true;
  release_held();
  server_.stop();
  if (thread_.joinable()) thread_.join();
}

std::string TestServer::url(const std::string& path_and_query) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path_and_query;
}

void TestServer::on(const std::string& path, Handler handler) {
  std::lock_guard<std::mutex> guard(mutex_);
  handlers_[path] = std::move(handler);
}

void TestServer::script(const std::string& path, std::vector<Reply> replies) {
  // handle() copies the handler for each request; the shared pointers make the copies use one list
  // and one counter, and the mutex covers requests served at the same time.
  auto state = std::make_shared<std::pair<std::mutex, std::vector<Reply>>>();
  state->second = std::move(replies);
  auto next = std::make_shared<std::size_t>(0);
  on(path, [state, next](const RecordedRequest&) {
    std::lock_guard<std::mutex> guard(state->first);
    const auto& list = state->second;
    // The last reply repeats: with two replies, the third request gets the second one again.
    // `replies` must hold at least one.
    Reply reply = list[std::min(*next, list.size() - 1)];
    ++*next;
    return reply;
  });
}

void TestServer::release_held() {
  {
    std::lock_guard<std::mutex> guard(mutex_);
    // The flag stays set, so later replies with `hold` pass straight through. Setting it under the
    // mutex keeps a waiter from missing the notification between its check and its sleep.
    released_ = true;
  }
  release_.notify_all();
}

std::vector<RecordedRequest> TestServer::requests() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return requests_;
}

std::vector<RecordedRequest> TestServer::requests_to(const std::string& path) const {
  std::vector<RecordedRequest> matching;
  for (auto& request : requests()) {
    if (request.path == path) matching.push_back(request);
  }
  return matching;
}

void TestServer::handle(const httplib::Request& request, httplib::Response& response) {
  RecordedRequest recorded;
  recorded.method = request.method;
  recorded.path = request.path;
  recorded.target = request.target;
  recorded.body = request.body;
  recorded.client_port = request.remote_port;
  for (const auto& [name, value] : request.headers) {
    std::string lower;
    for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    recorded.headers.emplace(lower, value);
  }
  for (const auto& [name, value] : request.params) recorded.params.emplace(name, value);

  Handler handler;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    // Recorded before the handler runs, so a test can see a request whose reply is still delayed
    // or held.
    requests_.push_back(recorded);
    auto it = handlers_.find(request.path);
    // The handler is copied and called without the lock, so it may itself call on() or requests(),
    // and a slow one does not block other requests.
    if (it != handlers_.end()) handler = it->second;
  }
  Reply reply;
  if (handler) {
    reply = handler(recorded);
  } else {
    reply.status = 404;
    reply.body = "not found";
  }
  if (reply.delay_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(reply.delay_ms));
  if (reply.hold) {
    std::unique_lock<std::mutex> lock(mutex_);
    // Waiting gives up mutex_, so other requests are still recorded meanwhile.
    release_.wait(lock, [this] { return released_; });
  }
  // Nothing has been sent yet: the client gets no status line, only the end of the stream.
  if (reply.close_after_body) {
    close_connection(request);
    return;
  }
  response.status = reply.status;
  for (const auto& [name, value] : reply.headers) response.set_header(name, value);
  if (reply.drip_ms > 0) {
    // The provider runs after this method has returned, so it shares ownership of the body.
    auto body = std::make_shared<std::string>(reply.body);
    auto gap = std::chrono::milliseconds(reply.drip_ms);
    response.set_chunked_content_provider(
        reply.content_type, [this, body, gap](size_t offset, httplib::DataSink& sink) {
          if (offset >= body->size() || stopping_) {
            sink.done();
            return true;
          }
          // One byte goes out per call, each after the gap: 5 bytes at 100 ms take about half a
          // second.
          std::this_thread::sleep_for(gap);
          return sink.write(body->data() + offset, 1);
        });
    return;
  }
  // With a promise of 100 and a body of 10 bytes, the client is told to expect 100, reads 10 and
  // then loses the connection.
  if (reply.promised_length > reply.body.size()) {
    auto body = std::make_shared<std::string>(reply.body);
    response.set_content_provider(reply.promised_length, reply.content_type,
                                  [body](size_t offset, size_t, httplib::DataSink& sink) {
                                    // The rest never comes: the second call ends the connection.
                                    return offset == 0 && sink.write(body->data(), body->size());
                                  });
    return;
  }
  if (reply.drop) {
    // The provider fails on its first call, so the connection ends after the headers, before any
    // chunk.
    response.set_chunked_content_provider(reply.content_type,
                                          [](size_t, httplib::DataSink&) { return false; });
    return;
  }
  response.set_content(reply.body, reply.content_type);
}

}  // namespace testing_support
