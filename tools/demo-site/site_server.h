#pragma once

#include <httplib.h>

namespace demo {

/// The demo site's HTTP server, set up so that a run against it measures the
/// client rather than the server: replies go out without waiting for more to
/// send (TCP_NODELAY, inherited by every accepted connection), a kept
/// connection serves many requests, enough threads serve a dozen clients at
/// once, and a connection left idle is closed after a second, so stopping
/// never waits long for a client that keeps its connection open.
class SiteServer : public httplib::Server {
 public:
  SiteServer();

  /// Listens on 127.0.0.1:`port` (0: any free port) with the longest queue
  /// of waiting connections the system allows; the port, or -1.
  int bind_local(int port);
};

}  // namespace demo
