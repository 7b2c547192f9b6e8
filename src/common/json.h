#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/failure.h"

namespace common {

/// JSON value that keeps the key order of objects, as read from the file.
using Json = nlohmann::ordered_json;

/// Arrays and objects nested deeper than this are refused: the program walks
/// values recursively (copies, printing), so depth must stay small.
inline constexpr std::size_t kMaxJsonDepth = 1000;

/// Members one object may have. Objects keep their key order and look keys up
/// one by one, so very wide objects would make every lookup slow; real feed
/// items have about sixty members.
inline constexpr std::size_t kMaxJsonMembers = 10000;

/// Parses a whole JSON text. Unlike the library default, a leading UTF-8
/// byte-order mark is refused. Throws common::Failure: kSyntax for a syntax
/// fault or an object with more than kMaxJsonMembers members, kLimit beyond
/// kMaxJsonDepth or for a number too large for a real. The nesting is checked
/// while reading, so no depth of input can exhaust the stack.
Json parse_json(std::string_view text);

/// Parses without throwing; false (and `out` untouched) when parse_json would
/// throw.
bool try_parse_json(std::string_view text, Json& out);

/// One-line JSON with ", " and ": " separators, non-ASCII unescaped.
std::string dump_json_line(const Json& value);

/// JSON indented by four spaces per level, non-ASCII unescaped.
std::string dump_json_indented(const Json& value);

}  // namespace common
