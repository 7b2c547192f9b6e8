/*
 * Rewrites parameters in URLs as plain text, with no percent-encoding or decoding. set_url_number
 * swaps the digits behind a name wherever that name stands, while set_query_value splits the query
 * at "&" and compares whole names. hour_window_value turns a configured number into text, and
 * apply_hour_window puts such text into a URL through set_url_number.
 */
#include "source/url_rules.h"

#include <algorithm>

#include "common/failure.h"
#include "common/logger.h"
#include "common/values.h"

namespace source {

std::string set_url_number(std::string_view url, std::string_view name, std::string_view value) {
  if (url.find(name) == std::string_view::npos) {
    std::string out(url);
    out += url.find('?') == std::string_view::npos ? '?' : '&';
    out.append(name).append(value);
    return out;
  }
  std::string out;
  std::size_t position = 0;
  while (true) {
    std::size_t found = url.find(name, position);
    if (found == std::string_view::npos) break;
    std::size_t digits = found + name.size();
    std::size_t end = digits;
    while (end < url.size() && url[end] >= '0' && url[end] <= '9') ++end;
    out.append(url.substr(position, found - position));
    out.append(name);
    // A name with no digits behind it gets no value: for "h=" and "6", "?h=24&pg=1" becomes
    // "?h=6&pg=1", but "?h=&pg=1" stays as it is.
    if (end > digits) {
      out.append(value);
    }
    position = end;
  }
  out.append(url.substr(position));
  return out;
}

std::string set_query_value(std::string_view url, std::string_view name, std::string_view value) {
  const std::size_t fragment = std::min(url.find('#'), url.size());
  // A "?" behind the "#" is part of the fragment, so such a URL counts as having no query and
  // query equals fragment.
  const std::size_t query = std::min(url.find('?'), fragment);
  std::string out(url.substr(0, query));
  bool found = false;
  char separator = '?';
  // start may equal fragment: a query ending in "?" or "&" has one last empty parameter, and
  // copying it keeps that separator in the output.
  for (std::size_t start = query + 1; start <= fragment && query < fragment;) {
    const std::size_t end = std::min(url.find('&', start), fragment);
    std::string_view parameter = url.substr(start, end - start);
    out += separator;
    separator = '&';
    if (parameter.substr(0, parameter.find('=')) == name) {
      out.append(name).append("=").append(value);
      found = true;
    } else {
      out.append(parameter);
    }
    start = end + 1;
  }
  if (!found) {
    // "…?" or "…&" already ends with its separator.
    if (out.empty() || (out.back() != '?' && out.back() != '&')) out += separator;
    out.append(name).append("=").append(value);
  }
  out.append(url.substr(fragment));
  return out;
}

std::optional<std::string> hour_window_value(const common::Json& hours) {
  if (!common::is_number_like(hours)) return std::nullopt;
  // Negated so that NaN, which compares false with everything, also ends up as an empty window.
  if (!(common::number_value(hours) > 0)) return "";
  return common::text_form(hours);
}

std::string apply_hour_window(const std::string& url, const std::string& hours) {
  if (hours.empty()) return url;
  std::string windowed = set_url_number(url, "h=", hours);
  common::log_debug("为URL添加时间限制参数: " + windowed);
  return windowed;
}

}  // namespace source
