#pragma once

#include <string>

#include "common/json.h"
#include "net/http.h"

namespace service {

/// Why an exchange with one of the maker's services failed: the transport
/// error, or the reply's status when it is 400 or above. Empty when the reply
/// can be used.
std::string request_failure(const net::Response& response, const std::string& url);

/// Whether a decoded reply object says `code` 200 (a number equal to 200).
bool code_is_ok(const common::Json& reply);

/// Refuses a decoded reply that is not a JSON object (a general failure of
/// the step that asked).
void require_object(const common::Json& reply, const char* what);

}  // namespace service
