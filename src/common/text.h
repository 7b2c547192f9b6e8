#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace common {

/// Removes leading and trailing Unicode white space (U+3000 and the other
/// separators included) from UTF-8 text. Invalid bytes are never trimmed.
std::string_view trim_view(std::string_view text);
std::string trim(std::string_view text);

/// Unicode lower-casing of UTF-8 text (full case mapping: "Ａ" becomes "ａ").
/// Bytes that are not valid UTF-8 are kept as they are.
std::string to_lower(std::string_view text);

/// ASCII upper-casing, for names such as log levels.
std::string ascii_upper(std::string_view text);

inline bool contains(std::string_view haystack, std::string_view needle) {
  return haystack.find(needle) != std::string_view::npos;
}

/// Splits at every occurrence of `separator`; empty pieces are kept.
std::vector<std::string> split(std::string_view text, std::string_view separator);

std::string join(const std::vector<std::string>& parts, std::string_view separator);

/// Replaces every occurrence of `from` (non-empty) by `to`.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to);

/// The first `count` code points of UTF-8 text (never cuts a character).
std::string first_chars(std::string_view text, std::size_t count);

/// Makes text valid UTF-8: each invalid byte becomes U+FFFD.
std::string valid_utf8(std::string_view text);

/// Whether text is valid UTF-8 already (valid_utf8 would not change it).
bool is_valid_utf8(std::string_view text);

/// Appends text to `out` with every control character made visible, so that
/// it stays on one line and sends nothing to a terminal: line feed, carriage
/// return and tab as \n, \r and \t, the other C0 controls and DEL as \xHH
/// (ESC is \x1b), the C1 controls U+0080-U+009F as \u0080-\u009f, and each
/// byte that is not valid UTF-8 as \xHH. Everything else, the backslash
/// included, is kept.
void append_escaped_controls(std::string& out, std::string_view text);

/// `text` with & < > " ' escaped as HTML writes them (PHP's
/// htmlspecialchars with ENT_QUOTES), `apostrophe` being the escape of '.
std::string html_escaped(std::string_view text, std::string_view apostrophe = "&#039;");

}  // namespace common
