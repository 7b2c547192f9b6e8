#include "common/text.h"

#include <simdjson.h>
#include <unicode/ucasemap.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <cstring>
#include <memory>

namespace common {

namespace {

// White space as the program's text operations see it: Unicode White_Space
// plus the ASCII information separators 0x1C-0x1F.
bool is_space(UChar32 c) { return (c >= 0x1C && c <= 0x1F) || u_isUWhiteSpace(c); }

}  // namespace

std::string_view trim_view(std::string_view text) {
  const char* data = text.data();
  int32_t length = static_cast<int32_t>(text.size());
  int32_t begin = 0;
  while (begin < length) {
    int32_t next = begin;
    UChar32 c;
    U8_NEXT(data, next, length, c);
    if (c < 0 || !is_space(c)) break;
    begin = next;
  }
  int32_t end = length;
  while (end > begin) {
    int32_t previous = end;
    UChar32 c;
    U8_PREV(data, begin, previous, c);
    if (c < 0 || !is_space(c)) break;
    end = previous;
  }
  return text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

std::string trim(std::string_view text) { return std::string(trim_view(text)); }

std::string to_lower(std::string_view text) {
  bool ascii = true;
  for (unsigned char c : text) {
    if (c >= 0x80) {
      ascii = false;
      break;
    }
  }
  std::string out(text);
  if (ascii) {
    for (char& c : out) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
  }
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UCaseMap, decltype(&ucasemap_close)> map(ucasemap_open("", 0, &status),
                                                           &ucasemap_close);
  if (U_FAILURE(status)) return out;
  std::string lowered(text.size() * 3 + 4, '\0');
  int32_t length =
      ucasemap_utf8ToLower(map.get(), lowered.data(), static_cast<int32_t>(lowered.size()),
                           text.data(), static_cast<int32_t>(text.size()), &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    status = U_ZERO_ERROR;
    lowered.assign(static_cast<std::size_t>(length), '\0');
    length = ucasemap_utf8ToLower(map.get(), lowered.data(), length, text.data(),
                                  static_cast<int32_t>(text.size()), &status);
  }
  if (U_FAILURE(status)) return out;
  lowered.resize(static_cast<std::size_t>(length));
  return lowered;
}

std::string ascii_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::vector<std::string> split(std::string_view text, std::string_view separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t found = text.find(separator, start);
    if (found == std::string_view::npos) {
      parts.emplace_back(text.substr(start));
      return parts;
    }
    parts.emplace_back(text.substr(start, found - start));
    start = found + separator.size();
  }
}

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += separator;
    out += parts[i];
  }
  return out;
}

std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  std::size_t start = 0;
  while (true) {
    std::size_t found = text.find(from, start);
    if (found == std::string_view::npos) break;
    out.append(text.substr(start, found - start));
    out.append(to);
    start = found + from.size();
  }
  out.append(text.substr(start));
  return out;
}

std::string first_chars(std::string_view text, std::size_t count) {
  const char* data = text.data();
  int32_t length = static_cast<int32_t>(text.size());
  int32_t offset = 0;
  for (std::size_t i = 0; i < count && offset < length; ++i) {
    UChar32 c;
    U8_NEXT(data, offset, length, c);
  }
  return std::string(text.substr(0, static_cast<std::size_t>(offset)));
}

namespace {

// Calls `visit(c, bytes)` for each code point of `text` in order: `c` is
// negative for a byte sequence that is not UTF-8, `bytes` its bytes.
template <typename Visit>
void each_code_point(std::string_view text, Visit visit) {
  const char* data = text.data();
  int32_t length = static_cast<int32_t>(text.size());
  int32_t offset = 0;
  while (offset < length) {
    int32_t start = offset;
    UChar32 c;
    U8_NEXT(data, offset, length, c);
    visit(c,
          text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(offset - start)));
  }
}

}  // namespace

std::string valid_utf8(std::string_view text) {
  // Nearly every text is valid already, which the vectorised check tells
  // many bytes an instruction.
  if (is_valid_utf8(text)) return std::string(text);
  std::string out;
  out.reserve(text.size());
  each_code_point(text, [&out](UChar32 c, std::string_view bytes) {
    if (c < 0) {
      out += "\xEF\xBF\xBD";
    } else {
      out.append(bytes);
    }
  });
  return out;
}

bool is_valid_utf8(std::string_view text) {
  // Every feed page, reply and log line passes here: the vectorised check
  // reads many bytes an instruction where a loop reads one.
  return simdjson::validate_utf8(text.data(), text.size());
}

namespace {

void append_hex_escape(std::string& out, const char* prefix, unsigned value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  out += prefix;
  out += kDigits[(value >> 4) & 0xF];
  out += kDigits[value & 0xF];
}

// Whether any byte of the eight in `word` is below 0x20, DEL or 0xC2 (the
// lead byte of the C1 controls), eight bytes at a time (exact as a yes or
// no, though not as to which byte).
bool word_may_hold_control(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
  auto has_zero = [](std::uint64_t v) { return (v - kOnes) & ~v & kHighs; };
  std::uint64_t below_space = (word - kOnes * 0x20) & ~word & kHighs;
  return (below_space | has_zero(word ^ (kOnes * 0x7F)) | has_zero(word ^ (kOnes * 0xC2))) != 0;
}

// Most lines hold no control character and only valid UTF-8; they are kept
// as they are without a look at each code point. A C1 control is 0xC2
// followed by 0x80-0x9F in UTF-8. Words without a suspect byte are passed
// over eight bytes at a time: every log line passes here.
bool shown_unchanged(std::string_view text) {
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, sizeof word);
    if (word_may_hold_control(word)) break;
  }
  for (; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) return false;
    if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      return false;
    }
  }
  return is_valid_utf8(text);
}

}  // namespace

void append_escaped_controls(std::string& out, std::string_view text) {
  if (shown_unchanged(text)) {
    out.append(text);
    return;
  }
  each_code_point(text, [&out](UChar32 c, std::string_view bytes) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if ((c >= 0 && c < 0x20) || c == 0x7F) {
      append_hex_escape(out, "\\x", static_cast<unsigned>(c));
    } else if (c >= 0x80 && c <= 0x9F) {
      append_hex_escape(out, "\\u00", static_cast<unsigned>(c));
    } else if (c < 0) {
      for (char byte : bytes) append_hex_escape(out, "\\x", static_cast<unsigned char>(byte));
    } else {
      out.append(bytes);
    }
  });
}

std::string html_escaped(std::string_view text, std::string_view apostrophe) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += apostrophe;
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace common
