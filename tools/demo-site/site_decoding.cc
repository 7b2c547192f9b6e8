/*
 * Turns a raw form body into a map of fields. received_fields cuts the body at each "&" and each
 * pair at its first "=" before decoding, so an encoded "%26" or "%3D" stays part of its text
 * instead of splitting it.
 */
#include "site_decoding.h"

namespace demo {

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string php_trim(std::string_view text) {
  // The explicit length is needed because the list contains a zero byte, where a plain literal
  // would end.
  constexpr std::string_view kBlanks(" \t\n\r\0\x0B", 6);
  auto begin = text.find_first_not_of(kBlanks);
  if (begin == std::string_view::npos) return "";
  auto end = text.find_last_not_of(kBlanks);
  return std::string(text.substr(begin, end - begin + 1));
}

}  // namespace

std::string php_urldecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
               hex_value(text[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::map<std::string, std::string> received_fields(std::string_view body) {
  std::map<std::string, std::string> fields;
  while (!body.empty()) {
    auto end = body.find('&');
    std::string_view pair = body.substr(0, end);
    body = end == std::string_view::npos ? std::string_view() : body.substr(end + 1);
    if (pair.empty()) continue;
    auto equals = pair.find('=');
    std::string name = php_urldecode(pair.substr(0, equals));
    std::string value =
        equals == std::string_view::npos ? "" : php_urldecode(pair.substr(equals + 1));
    // The order matters: "%2B" is "+" after the first decoding and a blank after the second, and
    // that blank stays because trimming came before.
    fields[name] = php_urldecode(php_trim(value));
  }
  return fields;
}

}  // namespace demo
