#include "service/maker_reply.h"

#include "common/failure.h"

namespace service {

std::string request_failure(const net::Response& response, const std::string& url) {
  if (response.failed()) return response.error->message;
  if (response.status < 400) return "";
  const char* kind = response.status < 500 ? "Client Error" : "Server Error";
  return std::to_string(response.status) + " " + kind + " for url: " + url;
}

bool code_is_ok(const common::Json& reply) {
  auto it = reply.find("code");
  return it != reply.end() && it->is_number() && *it == 200;
}

void require_object(const common::Json& reply, const char* what) {
  if (!reply.is_object()) {
    throw common::Failure(std::string("the ") + what + " is a JSON " + reply.type_name() +
                          ", not an object");
  }
}

}  // namespace service
