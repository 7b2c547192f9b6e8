#pragma once

#include "net/message.h"

namespace net {

/// One HTTP exchange: the request exactly as given (no default headers),
/// one attempt, no retries. Sessions build on it; tests put faults in it.
/// Implementations are safe for several threads at once.
class Transport {
 public:
  virtual ~Transport() = default;
  virtual Response exchange(const Request& request) = 0;
};

/// The process's libcurl transport, shared by every session and single
/// request of the program so that their connections are kept and reused.
Transport& default_transport();

}  // namespace net
