#pragma once

#include <string>
#include <string_view>

namespace common {

/// The password of a URL's user information ("scheme://user:password@host",
/// the scheme optional), or empty when the URL carries none.
std::string_view url_password(std::string_view url);

/// The URL with the password of its user information, if any, shown as
/// "***", so that it can go into a log line.
std::string mask_url_password(std::string_view url);

}  // namespace common
