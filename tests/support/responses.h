#pragma once

#include <string>
#include <utility>

#include "net/message.h"

namespace testing_support {

/// An exchange the server answered with `status`, `body` and `headers`.
inline net::Response answered(long status, std::string body, net::Headers headers = {}) {
  net::Response response;
  response.status = status;
  response.body = std::move(body);
  response.headers = std::move(headers);
  return response;
}

/// An exchange that failed with `kind` and `message` (a failure the
/// transport holds transient), after `arrived` of a reply of `status` came.
inline net::Response broken(net::ErrorKind kind, std::string message = "cause",
                            std::string arrived = "", long status = 0) {
  net::Response response = answered(status, std::move(arrived));
  response.error = net::Error{kind, std::move(message), true};
  return response;
}

/// The transport's message of a failed exchange; empty when it did not fail.
inline std::string error_text(const net::Response& response) {
  return response.error ? response.error->message : "";
}

}  // namespace testing_support
