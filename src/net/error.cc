#include "net/error.h"

#include "common/text.h"
#include "common/url_password.h"
#include "net/message.h"

namespace net {

bool Error::may_have_reached_server() const {
  return kind != ErrorKind::kConnect && kind != ErrorKind::kProxy && kind != ErrorKind::kTls;
}

std::string mask_request_secrets(std::string text, const Request& request) {
  for (const std::string* url : {&request.proxy, &request.url}) {
    std::string_view password = common::url_password(*url);
    if (!password.empty()) text = common::replace_all(text, password, "***");
  }
  return text;
}

}  // namespace net
