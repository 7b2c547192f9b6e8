#include "cms/form_encoding.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>

namespace cms {

namespace {

constexpr const char* kHex = "0123456789ABCDEF";
constexpr std::size_t kWidestEscape = 8;  // room written for every byte; "%2525" uses 5

// Each byte's form-encoded text, for one of the two encodings.
struct EscapeTable {
  std::array<std::array<char, kWidestEscape>, 256> text{};
  std::array<std::uint8_t, 256> size{};
  std::size_t widest = 0;  // the longest of the texts
};

constexpr bool is_unreserved(int c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '.' || c == '~';
}

// With `double_escaped`, "%" and "+" are escaped for the second decoding
// first ("%25", "%2B"), then encoded like the rest.
constexpr EscapeTable escape_table(bool double_escaped) {
  EscapeTable table;
  for (int c = 0; c < 256; ++c) {
    auto& text = table.text[c];
    if (is_unreserved(c)) {
      text[0] = static_cast<char>(c);
      table.size[c] = 1;
    } else if (c == ' ') {
      text[0] = '+';
      table.size[c] = 1;
    } else if (double_escaped && (c == '%' || c == '+')) {
      const char* escaped = c == '%' ? "%2525" : "%252B";
      for (int i = 0; i < 5; ++i) text[i] = escaped[i];
      table.size[c] = 5;
    } else {
      text[0] = '%';
      text[1] = kHex[c >> 4];
      text[2] = kHex[c & 15];
      table.size[c] = 3;
    }
    table.widest = std::max<std::size_t>(table.widest, table.size[c]);
  }
  return table;
}

constexpr EscapeTable kEscapes = escape_table(false);
constexpr EscapeTable kDoubleEscapes = escape_table(true);

// Room for `text` however it encodes: every byte may take the widest escape.
std::size_t room_for(std::string_view text, const EscapeTable& table) {
  return text.size() * table.widest;
}

// Writes `text` encoded at `out` and returns the end. Every byte writes a
// whole table entry, so `out` needs kWidestEscape bytes of room past the
// end: a record's values are posted with every post, and most of a Chinese
// title or synopsis is escaped byte by byte.
char* write_encoded(char* out, std::string_view text, const EscapeTable& table) {
  for (char byte : text) {
    const auto c = static_cast<unsigned char>(byte);
    std::memcpy(out, table.text[c].data(), kWidestEscape);
    out += table.size[c];
  }
  return out;
}

}  // namespace

std::string form_encode(std::string_view text) {
  std::string out(room_for(text, kEscapes) + kWidestEscape, '\0');
  out.resize(static_cast<std::size_t>(write_encoded(out.data(), text, kEscapes) - out.data()));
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
  const EscapeTable& values = double_encode ? kDoubleEscapes : kEscapes;
  // One pass into room for the widest encoding, then the body is copied out
  // at its size: counting each byte's escape first cost as much again.
  std::size_t room = kWidestEscape + 2 * form.size();  // each field's "=", and the "&"s
  for (const auto& [name, value] : form) room += room_for(name, kEscapes) + room_for(value, values);
  // A form of the usual size is written in a buffer the thread keeps for its
  // next form, left unfilled so that only the pages written in become
  // resident; a larger one gets room of its own, so that no thread holds the
  // room of the largest record it ever posted.
  constexpr std::size_t kKeptRoom = 64 * 1024;
  thread_local auto kept = std::make_unique_for_overwrite<char[]>(kKeptRoom);
  std::unique_ptr<char[]> own;
  if (room > kKeptRoom) own = std::make_unique_for_overwrite<char[]>(room);
  char* start = own ? own.get() : kept.get();
  char* out = start;
  for (const auto& [name, value] : form) {
    if (out != start) *out++ = '&';
    out = write_encoded(out, name, kEscapes);
    *out++ = '=';
    out = write_encoded(out, value, values);
  }
  return std::string(start, out);
}

}  // namespace cms
