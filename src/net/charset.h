#pragma once

#include <string>
#include <string_view>

namespace net {

/// Decodes bytes in `charset` to UTF-8 (invalid sequences become U+FFFD).
std::string decode_to_utf8(std::string_view bytes, std::string_view charset);

/// Whether decode_to_utf8 would return `bytes` unchanged: the charset is
/// UTF-8 (or none) and every sequence is valid. Such bytes need no copy.
bool already_utf8(std::string_view bytes, std::string_view charset);

}  // namespace net
