/*
 * Supplies the headers and the Referer text that requests carry. The Referer is cut out of a URL
 * by hand: the scheme is measured first, the rest is taken from behind its colon, and the network
 * location then runs up to the path, query or fragment. The one state kept is a constant header
 * list, built on first use.
 */
#include "source/browser_identity.h"

#include "common/random.h"
#include "common/text.h"

namespace source {

namespace {

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool is_scheme_char(char c) {
  return is_ascii_letter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// Length of the scheme before the first ":", or 0 when the text before it is
// not a scheme (it must start with a letter and hold only scheme characters).
std::size_t scheme_length(std::string_view url) {
  std::size_t colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0 || !is_ascii_letter(url[0])) return 0;
  for (std::size_t i = 0; i < colon; ++i) {
    if (!is_scheme_char(url[i])) return 0;
  }
  return colon;
}

}  // namespace

const net::Headers& session_headers() {
  // Built on the first call and shared afterwards; C++ guards this initialisation, so several
  // threads may make the first call together.
  static const net::Headers headers{
      {"User-Agent", std::string(kUserAgents[0])},
      {"Accept", "application/json, text/plain, */*"},
      {"Accept-Language", "zh-CN,zh;q=0.9,en;q=0.8"},
      {"Connection", "keep-alive"},
  };
  return headers;
}

std::string random_user_agent(common::Random& random) {
  return std::string(kUserAgents[random.index(kUserAgents.size())]);
}

std::string base_url(std::string_view url) {
  std::size_t scheme_size = scheme_length(url);
  std::string scheme = common::to_lower(url.substr(0, scheme_size));
  // Without a scheme nothing is skipped, so "//host/a" still yields "://host".
  std::string_view rest = scheme_size > 0 ? url.substr(scheme_size + 1) : url;

  std::string_view netloc;
  if (rest.substr(0, 2) == "//") {
    rest.remove_prefix(2);
    netloc = rest.substr(0, rest.find_first_of("/?#"));
  }
  bool opens = netloc.find('[') != std::string_view::npos;
  bool closes = netloc.find(']') != std::string_view::npos;
  if (opens != closes) return std::string(kFallbackReferer);
  return scheme + "://" + std::string(netloc);
}

net::Headers feed_headers(const std::string& user_agent, const std::string& referer) {
  return {
      {"User-Agent", user_agent},
      {"Referer", referer},
      {"Accept", "application/json, text/plain, */*"},
      {"Accept-Language", "zh-CN,zh;q=0.9,en;q=0.8"},
      {"Connection", "keep-alive"},
  };
}

}  // namespace source
