/*
 * Implements the lookups on a reply and the deadline for requests that set none. text() relies on
 * charset(), which in turn reads Content-Type through header().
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

}  // namespace

bool same_header_name(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal takes b's length on trust and would read past
  // its end.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

double default_deadline(const Request& request) {
  // Time-outs of 30 and 30 give 120 seconds; 5 and 10 give 40, which is raised to 60.
  return std::max(kShortestDeadline,
                  kDeadlineFactor * std::max(request.connect_timeout, request.read_timeout));
}

std::string Response::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (same_header_name(key, name)) return value;
  }
  return "";
}

std::string Response::charset() const {
  std::string type = common::to_lower(header("Content-Type"));
  auto pos = type.find("charset=");
  if (pos == std::string::npos) return "";
  // Skips the 8 characters of "charset=".
  std::string value = type.substr(pos + 8);
  auto end = value.find_first_of(";, ");
  if (end != std::string::npos) value.resize(end);
  // Two characters at least, so that size() - 2 cannot wrap below zero.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'')) {
    value = value.substr(1, value.size() - 2);
  }
  return value;
}

std::string Response::text() const { return decode_to_utf8(body, charset()); }

Response failure(Error error) {
  Response response;
  response.error = std::move(error);
  return response;
}

}  // namespace net
