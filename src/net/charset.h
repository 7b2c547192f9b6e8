#pragma once

#include <string>
#include <string_view>

namespace net {

/// Decodes bytes in `charset` to UTF-8 (invalid sequences become U+FFFD).
std::string decode_to_utf8(std::string_view bytes, std::string_view charset);

}  // namespace net
