#include "process/regex_pattern.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <memory>

#include "common/failure.h"

namespace process {

namespace {

std::string engine_message(int code) {
  PCRE2_UCHAR buffer[256];
  int length = pcre2_get_error_message(code, buffer, sizeof buffer);
  if (length < 0) return "PCRE2 error " + std::to_string(code);
  return std::string(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length));
}

// Shared read-only by every search; PCRE2 allows that for a context that is
// never changed after it is set up.
pcre2_match_context* match_context() {
  static const std::unique_ptr<pcre2_match_context, decltype(&pcre2_match_context_free)> context(
      [] {
        pcre2_match_context* created = pcre2_match_context_create(nullptr);
        if (created == nullptr) throw std::bad_alloc();
        pcre2_set_match_limit(created, RegexPattern::kMatchLimit);
        pcre2_set_heap_limit(created, RegexPattern::kHeapLimitKiB);
        return created;
      }(),
      &pcre2_match_context_free);
  return context.get();
}

// The offset of the character after the one at `offset` in valid UTF-8.
std::size_t next_character(std::string_view subject, std::size_t offset) {
  ++offset;
  while (offset < subject.size() && (static_cast<unsigned char>(subject[offset]) & 0xC0) == 0x80) {
    ++offset;
  }
  return offset;
}

}  // namespace

RegexPattern::RegexPattern(const std::string& pattern) {
  std::unique_ptr<pcre2_compile_context, decltype(&pcre2_compile_context_free)> context(
      pcre2_compile_context_create(nullptr), &pcre2_compile_context_free);
  if (!context) throw std::bad_alloc();
  pcre2_set_newline(context.get(), PCRE2_NEWLINE_LF);

  int error = 0;
  PCRE2_SIZE error_offset = 0;
  code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                        PCRE2_UTF | PCRE2_UCP, &error, &error_offset, context.get());
  if (code_ == nullptr) {
    throw common::Failure(common::FailureKind::kForm, "正则表达式有误(第 " +
                                                          std::to_string(error_offset) +
                                                          " 个字节处): " + engine_message(error));
  }
}

RegexPattern::~RegexPattern() { pcre2_code_free(code_); }

int RegexPattern::group_count() const {
  uint32_t count = 0;
  pcre2_pattern_info(code_, PCRE2_INFO_CAPTURECOUNT, &count);
  return static_cast<int>(count);
}

int RegexPattern::group_number(const std::string& name) const {
  int number = pcre2_substring_number_from_name(code_, reinterpret_cast<PCRE2_SPTR>(name.c_str()));
  return number < 0 ? -1 : number;
}

std::string RegexPattern::replace_all(std::string_view subject,
                                      const ReplacementTemplate& replacement) const {
  std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> match(
      pcre2_match_data_create_from_pattern(code_, nullptr), &pcre2_match_data_free);
  if (!match) throw std::bad_alloc();
  auto text = reinterpret_cast<PCRE2_SPTR>(subject.data());

  std::string out;
  std::size_t copied = 0;  // subject[0, copied) is already in `out`
  std::size_t offset = 0;
  uint32_t options = 0;
  // The first search checks the whole subject for valid UTF-8; repeating the
  // check on every later search would make long titles cost quadratic time.
  uint32_t utf_check = 0;
  while (offset <= subject.size()) {
    int rc = pcre2_match(code_, text, subject.size(), offset, options | utf_check, match.get(),
                         match_context());
    utf_check = PCRE2_NO_UTF_CHECK;
    if (rc == PCRE2_ERROR_NOMATCH) {
      // After an empty match only a non-empty one may start at the same
      // place; when there is none, the search moves on by one character.
      if (options == 0 || offset >= subject.size()) break;
      options = 0;
      offset = next_character(subject, offset);
      continue;
    }
    if (rc < 0) {
      if (rc <= PCRE2_ERROR_UTF8_ERR1 && rc >= PCRE2_ERROR_UTF8_ERR21) {
        throw common::Failure(common::FailureKind::kForm,
                              "文本不是有效的UTF-8(第 " +
                                  std::to_string(pcre2_get_startchar(match.get())) + " 个字节处)");
      }
      // The match or heap limit: a pattern that backtracks without end.
      throw common::Failure(common::FailureKind::kLimit,
                            "正则表达式匹配失败: " + engine_message(rc));
    }

    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(match.get());
    std::size_t start = ovector[0];
    std::size_t end = ovector[1];
    if (start < copied || end < start) {
      // Only \K inside a look-around can place a match like this.
      throw common::Failure(common::FailureKind::kForm, "正则表达式的匹配位置超出了标题");
    }
    out.append(subject.substr(copied, start - copied));
    replacement.expand(out, subject, ovector);
    copied = end;
    offset = end;
    options = start == end ? PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED : 0;
  }
  out.append(subject.substr(copied));
  return out;
}

}  // namespace process
