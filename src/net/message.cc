/*
 * Compares header names, works out a request's default deadline and reads a reply's headers,
 * charset and text. text asks charset for the declared name, charset finds Content-Type through
 * header_view, and the body is then decoded by that name.
 */
#include "net/message.h"

#include <algorithm>
#include <cctype>

#include "common/text.h"
#include "net/charset.h"

namespace net {

namespace {

constexpr double kDeadlineFactor = 4;
constexpr double kShortestDeadline = 60;

// Where `lower` (lower-case ASCII) first occurs in `text`, letters of
// either case matching as in same_header_name.
std::size_t find_lower_ascii(std::string_view text, std::string_view lower) {
  auto found =
      std::search(text.begin(), text.end(), lower.begin(), lower.end(),
                  [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
  return found == text.end() ? std::string_view::npos
                             : static_cast<std::size_t>(found - text.begin());
}

}  // namespace

// The sizes are compared first because std::equal, given no end for b, would read past a shorter
// one.
bool same_header_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

double default_deadline(const Request& request) {
  // Two time-outs of 30 give 4 * 30 = 120 seconds; two of 5 give 20, raised to 60.
  return std::max(kShortestDeadline,
                  kDeadlineFactor * std::max(request.connect_timeout, request.read_timeout));
}

std::string_view Response::header_view(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    // key and value are bound by reference, so the view points into headers and not at a copy.
    if (same_header_name(key, name)) return value;
  }
  return {};
}

std::string Response::header(std::string_view name) const { return std::string(header_view(name)); }

std::string Response::charset() const {
  // Every reply passes here: the Content-Type is looked at where it is,
  // and only the charset's name is copied.
  std::string_view type = header_view("Content-Type");
  std::size_t pos = find_lower_ascii(type, "charset=");
  if (pos == std::string_view::npos) return "";
  // 8 is the length of "charset=". From `text/html; charset="GB2312"` the value is "GB2312" in
  // quotes, which are dropped below, and the result is gb2312.
  std::string_view value = type.substr(pos + 8);
  value = value.substr(0, value.find_first_of(";, "));
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'')) {
    value = value.substr(1, value.size() - 2);
  }
  return common::to_lower(value);
}

std::string Response::text() const { return decode_to_utf8(body, charset()); }

Response failure(Error error) {
  Response response;
  response.error = std::move(error);
  return response;
}

}  // namespace net
