/*
 * Parses a replacement text once into literal and group pieces, which are then expanded for each
 * match. The constructor copies plain text up to the next backslash, decodes one escape and
 * repeats. Group references are resolved during parsing, so expansion only has to look up offsets
 * and does no checking of group numbers.
 */
#include "process/replacement_template.h"

#include <cstdint>

#include "common/failure.h"

namespace process {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_octal(char c) { return c >= '0' && c <= '7'; }
bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The code point U+0000..U+00FF that an octal escape names, as UTF-8.
std::string code_point_text(unsigned value) {
  // Values up to 0377 fit in two bytes: 0351 is 0xE9 and becomes the bytes C3 A9.
  if (value < 0x80) return std::string(1, static_cast<char>(value));
  return {static_cast<char>(0xC0 | (value >> 6)), static_cast<char>(0x80 | (value & 0x3F))};
}

// Zero means that the letter names no control character. None of the listed escapes yields a zero
// byte, so the caller can test the result as a condition.
char control_character(char letter) {
  switch (letter) {
    case 'n':
      return '\n';
    case 't':
      return '\t';
    case 'r':
      return '\r';
    case 'f':
      return '\f';
    case 'v':
      return '\v';
    case 'a':
      return '\a';
    case 'b':
      return '\b';
    case '\\':
      return '\\';
    default:
      return 0;
  }
}

[[noreturn]] void refuse(const std::string& what, std::size_t position) {
  throw common::Failure(common::FailureKind::kForm,
                        "替换文本有误(第 " + std::to_string(position) + " 个字节处): " + what);
}

}  // namespace

ReplacementTemplate::ReplacementTemplate(std::string_view text, int group_count,
                                         const GroupLookup& group_number) {
  // Checks references written as numbers; named ones rely on the lookup. Number 0 passes, so \g<0>
  // inserts the whole match.
  auto check_group = [&](std::int64_t number, std::string_view written, std::size_t position) {
    if (number > group_count) refuse("引用了不存在的分组 " + std::string(written), position);
    add_group(static_cast<int>(number));
  };

  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t backslash = text.find('\\', i);
    if (backslash == std::string_view::npos) {
      add_text(text.substr(i));
      break;
    }
    add_text(text.substr(i, backslash - i));
    i = backslash;
    // This also keeps the read of text[i + 1] below in range.
    if (i + 1 == text.size()) refuse("末尾的反斜杠没有转义任何字符", i);
    char c = text[i + 1];

    if (c == 'g') {
      std::size_t open = i + 2;
      if (open >= text.size() || text[open] != '<') refuse("\\g 后缺少 <", open);
      std::size_t close = text.find('>', open + 1);
      if (close == std::string_view::npos) refuse("分组名缺少结尾的 >", open + 1);
      std::string name(text.substr(open + 1, close - open - 1));
      if (name.empty()) refuse("缺少分组名", open + 1);
      bool numeric = true;
      for (char n : name) numeric = numeric && is_digit(n);
      // The bracket form separates a number from digits after it: \g<1>0 is group 1 and then a
      // plain 0, whereas \10 is group 10.
      if (numeric) {
        // Nine digits cannot overflow; anything longer names no real group.
        std::int64_t number = name.size() > 9 ? INT64_MAX : std::stoll(name);
        check_group(number, name, open + 1);
      } else {
        int number = group_number(name);
        if (number < 0) refuse("未知的分组名 '" + name + "'", open + 1);
        add_group(number);
      }
      i = close + 1;
    } else if (c == '0') {
      // \0 takes up to two more octal digits.
      unsigned value = 0;
      std::size_t j = i + 2;
      // The bound i + 4 stops after two digits: \0412 reads 41, which is 33 or "!", and leaves the
      // 2 as plain text.
      while (j < text.size() && j < i + 4 && is_octal(text[j]))
        value = value * 8 + (text[j++] - '0');
      add_text(code_point_text(value));
      i = j;
    } else if (is_digit(c)) {
      std::size_t j = i + 2;
      // Three octal digits take precedence over a group reference: \101 is 65, the letter A. With
      // a digit that is not octal the group reading applies, so \18 is group 18 and \108 is group
      // 10 followed by a plain 8.
      if (j < text.size() && is_digit(text[j])) {
        if (is_octal(c) && is_octal(text[j]) && j + 1 < text.size() && is_octal(text[j + 1])) {
          unsigned value = (c - '0') * 64 + (text[j] - '0') * 8 + (text[j + 1] - '0');
          // A first digit of 4 or more goes over the limit; \400 would be 256.
          if (value > 0377) {
            refuse("八进制转义 " + std::string(text.substr(i, 4)) + " 超出 0 到 377 的范围", i);
          }
          add_text(code_point_text(value));
          i = j + 2;
          continue;
        }
        ++j;
      }
      std::string_view digits = text.substr(i + 1, j - i - 1);
      check_group(std::stoll(std::string(digits)), digits, i + 1);
      i = j;
    } else if (char control = control_character(c)) {
      add_text(std::string_view(&control, 1));
      i += 2;
    } else if (is_ascii_letter(c)) {
      refuse("无效的转义 \\" + std::string(1, c), i);
    } else {
      // Kept as written: the backslash and the character's first byte here,
      // the rest of a multi-byte character as plain text on the next round.
      add_text(text.substr(i, 2));
      i += 2;
    }
  }
}

void ReplacementTemplate::add_text(std::string_view text) {
  if (text.empty()) return;
  // Adjacent literals merge, so a\nb makes one piece. A new piece is needed only at the start or
  // after a group, whose own literal is ignored on expansion.
  if (pieces_.empty() || pieces_.back().group >= 0) pieces_.push_back({});
  pieces_.back().literal.append(text);
}

void ReplacementTemplate::add_group(int group) { pieces_.push_back({{}, group}); }

void ReplacementTemplate::expand(std::string& out, std::string_view subject,
                                 const std::size_t* ovector) const {
  for (const Piece& piece : pieces_) {
    if (piece.group < 0) {
      out += piece.literal;
      continue;
    }
    // Offsets lie in pairs: group 2 starts at index 4 and ends at index 5.
    std::size_t start = ovector[2 * piece.group];
    std::size_t end = ovector[2 * piece.group + 1];
    if (start != SIZE_MAX && end >= start) out.append(subject.substr(start, end - start));
  }
}

}  // namespace process
