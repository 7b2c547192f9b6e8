/*
 * Checks an HTTP exchange and the JSON decoded from it, reporting a failure as text, as a bool or
 * as an exception.
 */
#include "service/maker_reply.h"

#include "common/failure.h"
#include "common/values.h"

namespace service {

std::string request_failure(const net::Response& response, const std::string& url) {
  if (response.failed()) return response.error->message;
  // Any status below 400 passes, redirects included.
  if (response.status < 400) return "";
  return "服务器返回状态码 " + std::to_string(response.status) + ": " + url;
}

bool code_is_ok(const common::Json& reply) {
  auto it = reply.find("code");
  // The type test comes first, so a code sent as the string "200" does not count.
  return it != reply.end() && it->is_number() && *it == 200;
}

void require_object(const common::Json& reply, const char* what) {
  if (!reply.is_object()) {
    throw common::Failure(common::FailureKind::kForm,
                          std::string(what) + "不是JSON对象，而是" + common::kind_words(reply));
  }
}

}  // namespace service
