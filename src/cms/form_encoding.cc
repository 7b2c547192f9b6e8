#include "cms/form_encoding.h"

#include <array>
#include <cstring>

namespace cms {

namespace {

constexpr const char* kHex = "0123456789ABCDEF";
constexpr std::size_t kLongestEscape = 5;  // "%2525"

constexpr std::array<bool, 256> unreserved_bytes() {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c) {
    table[c] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '_' || c == '.' || c == '~';
  }
  return table;
}

constexpr std::array<bool, 256> kUnreserved = unreserved_bytes();

// Appends `text` form-encoded to `out`, writing into room made once: a
// record's values are posted with every post, and most of a Chinese title or
// synopsis is escaped byte by byte. With `double_escaped`, "%" and "+" are
// escaped for the second decoding first ("%25", "%2B"), then encoded like the
// rest.
void append_form_encoded(std::string& out, std::string_view text, bool double_escaped) {
  const std::size_t start = out.size();
  out.resize(start + text.size() * kLongestEscape);
  char* next = out.data() + start;
  for (char byte : text) {
    const auto c = static_cast<unsigned char>(byte);
    if (kUnreserved[c]) {
      *next++ = byte;
    } else if (c == ' ') {
      *next++ = '+';
    } else if (double_escaped && (c == '%' || c == '+')) {
      std::memcpy(next, c == '%' ? "%2525" : "%252B", kLongestEscape);
      next += kLongestEscape;
    } else {
      next[0] = '%';
      next[1] = kHex[c >> 4];
      next[2] = kHex[c & 15];
      next += 3;
    }
  }
  out.resize(static_cast<std::size_t>(next - out.data()));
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
  body.reserve(plain_size * 3);
  for (const auto& [name, value] : form) {
    if (!body.empty()) body += '&';
    append_form_encoded(body, name, false);
    body += '=';
    append_form_encoded(body, value, double_encode);
  }
  return body;
}

}  // namespace cms
