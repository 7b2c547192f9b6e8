/*
 * Pulls three counts out of a text reply by running one PCRE2 pattern for each phrase. The
 * patterns are compiled on the first call and kept for later ones; the digits that a pattern
 * captures are then turned into a 64-bit integer. A number that does not fit ends the whole call
 * with an exception, so the caller gets no partial counts.
 */
#include "cms/html_counts.h"

// Has to stand before the include: it makes the unsuffixed pcre2 names mean the 8-bit functions.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <limits>
#include <memory>
#include <stdexcept>

#include "common/failure.h"

namespace cms {

namespace {

using Code = std::unique_ptr<pcre2_code, decltype(&pcre2_code_free)>;
using MatchData = std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)>;

Code compile(const char* pattern) {
  int error = 0;
  PCRE2_SIZE offset = 0;
  // PCRE2_UCP widens \d and \s to Unicode properties, so full-width digits match and digits_value
  // has to decode UTF-8.
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), PCRE2_ZERO_TERMINATED,
                                   PCRE2_UTF | PCRE2_UCP, &error, &offset, nullptr);
  // The patterns are the program's own: one that does not compile is a bug.
  if (!code) throw std::logic_error(std::string("计数模式无法编译: ") + pattern);
  return Code(code, &pcre2_code_free);
}

// Decimal value of a run of Unicode decimal digits.
std::int64_t digits_value(std::string_view digits) {
  std::int64_t value = 0;
  int32_t offset = 0;
  auto length = static_cast<int32_t>(digits.size());
  while (offset < length) {
    UChar32 c;
    U8_NEXT(digits.data(), offset, length, c);
    std::int64_t digit = u_charDigitValue(c);
    // Tested before multiplying, so the signed value cannot overflow: at 922337203685477580 a next
    // digit 7 still fits, an 8 throws.
    if (value > (std::numeric_limits<std::int64_t>::max() - digit) / 10) {
      throw common::Failure(common::FailureKind::kLimit,
                            "回复中的数量过大: " + std::string(digits));
    }
    value = value * 10 + digit;
  }
  return value;
}

// The number of the first match of `code` in `text`, 0 when there is none.
std::int64_t first_count(const pcre2_code* code, std::string_view text) {
  MatchData match(pcre2_match_data_create_from_pattern(code, nullptr), &pcre2_match_data_free);
  int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0,
                       match.get(), nullptr);
  // A match with group 1 set returns 2; no match and errors, such as text that is not valid UTF-8,
  // are negative and count as 0.
  if (rc < 2) return 0;
  PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(match.get());
  return digits_value(text.substr(ovector[2], ovector[3] - ovector[2]));
}

}  // namespace

HtmlCounts read_html_counts(std::string_view text) {
  static const Code total = compile("共\\s*(\\d+)\\s*条数据");
  static const Code inserted = compile("插入\\s*(\\d+)\\s*条");
  static const Code updated = compile("更新\\s*(\\d+)\\s*条");
  return HtmlCounts{first_count(total.get(), text), first_count(inserted.get(), text),
                    first_count(updated.get(), text)};
}

}  // namespace cms
