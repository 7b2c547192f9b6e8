#include "common/url_password.h"

namespace common {

namespace {

struct Span {
  std::size_t begin = 0;
  std::size_t end = 0;
};

// Where the password sits in the network location; empty when there is none.
Span password_span(std::string_view url) {
  std::size_t start = url.find("://");
  start = start == std::string_view::npos ? 0 : start + 3;
  std::size_t end = url.find_first_of("/?#", start);
  if (end == std::string_view::npos) end = url.size();
  // The last "@" ends the user information: a password may hold "@" itself.
  std::size_t at = url.substr(0, end).rfind('@');
  if (at == std::string_view::npos || at < start) return {};
  std::size_t colon = url.substr(0, at).find(':', start);
  if (colon == std::string_view::npos) return {};
  return {colon + 1, at};
}

}  // namespace

std::string_view url_password(std::string_view url) {
  Span span = password_span(url);
  return url.substr(span.begin, span.end - span.begin);
}

std::string mask_url_password(std::string_view url) {
  Span span = password_span(url);
  if (span.begin == span.end) return std::string(url);
  return std::string(url.substr(0, span.begin)) + "***" + std::string(url.substr(span.end));
}

}  // namespace common
