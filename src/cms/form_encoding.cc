#include "cms/form_encoding.h"

namespace cms {

namespace {

constexpr const char* kHex = "0123456789ABCDEF";

bool unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '.' || c == '~';
}

// Appends `text` form-encoded to `out`, runs of unreserved bytes at once: a
// record's values are posted with every post, so this stays allocation-free.
// With `double_escaped`, "%" and "+" are escaped for the second decoding
// first ("%25", "%2B"), then encoded like the rest.
void append_form_encoded(std::string& out, std::string_view text, bool double_escaped) {
  std::size_t run_start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (unreserved(c)) continue;
    out.append(text, run_start, i - run_start);
    run_start = i + 1;
    if (c == ' ') {
      out += '+';
    } else if (double_escaped && c == '%') {
      out += "%2525";
    } else if (double_escaped && c == '+') {
      out += "%252B";
    } else {
      const char escaped[3] = {'%', kHex[c >> 4], kHex[c & 15]};
      out.append(escaped, 3);
    }
  }
  out.append(text, run_start, text.size() - run_start);
}

}  // namespace

std::string form_encode(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 3);
  append_form_encoded(out, text, false);
  return out;
}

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
  std::size_t plain_size = 0;
  for (const auto& [name, value] : form) plain_size += name.size() + value.size() + 2;
  std::string body;
  body.reserve(plain_size * 2);
  for (const auto& [name, value] : form) {
    if (!body.empty()) body += '&';
    append_form_encoded(body, name, false);
    body += '=';
    append_form_encoded(body, value, double_encode);
  }
  return body;
}

}  // namespace cms
