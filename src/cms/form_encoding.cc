#include "cms/form_encoding.h"

#include "net/http.h"

namespace cms {

std::string escape_for_second_decoding(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (char c : value) {
    if (c == '%') {
      out += "%25";
    } else if (c == '+') {
      out += "%2B";
    } else {
      out += c;
    }
  }
  return out;
}

std::string encode_form(const Form& form, bool double_encode) {
  std::string body;
  for (const auto& [name, value] : form) {
    if (!body.empty()) body += '&';
    body += net::form_encode(name);
    body += '=';
    body += net::form_encode(double_encode ? escape_for_second_decoding(value) : value);
  }
  return body;
}

}  // namespace cms
