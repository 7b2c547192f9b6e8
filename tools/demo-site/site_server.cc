#include "site_server.h"

#include <sys/socket.h>

namespace demo {

namespace {

// One thread serves one connection for as long as it is kept: ten collector
// workers, a feed fetched ahead and the connections of a client that opens
// one per request must all be served at once.
constexpr std::size_t kThreads = 64;
constexpr std::size_t kRequestsPerConnection = 100000;
constexpr time_t kIdleSeconds = 1;

}  // namespace

SiteServer::SiteServer() {
  set_tcp_nodelay(true);
  set_keep_alive_max_count(kRequestsPerConnection);
  set_keep_alive_timeout(kIdleSeconds);
  new_task_queue = [] { return new httplib::ThreadPool(kThreads); };
}

int SiteServer::bind_local(int port) {
  if (port == 0) {
    port = bind_to_any_port("127.0.0.1");
  } else if (!bind_to_port("127.0.0.1", port)) {
    return -1;
  }
  // The library listens with a queue of five; more clients than that
  // connecting at once would wait for the kernel to retry their handshake.
  if (port <= 0 || ::listen(svr_sock_, SOMAXCONN) != 0) return -1;
  return port;
}

}  // namespace demo
