#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace common {

/// JSON value that keeps the key order of objects, as read from the file.
using Json = nlohmann::ordered_json;

/// Parses a whole JSON text. Unlike the library default, a leading UTF-8
/// byte-order mark is refused. Throws Json::parse_error on any fault.
Json parse_json(std::string_view text);

/// Parses without throwing; false (and `out` untouched) when the text is not JSON.
bool try_parse_json(std::string_view text, Json& out);

/// One-line JSON with ", " and ": " separators, non-ASCII unescaped.
std::string dump_json_line(const Json& value);

/// JSON indented by four spaces per level, non-ASCII unescaped.
std::string dump_json_indented(const Json& value);

}  // namespace common
