/*
 * Turns a configured value into a year range, reads the year of a record, and tells whether that
 * year falls outside the range. Both readers accept a JSON integer or a text and give nothing for
 * other input, so a caller must check for a value before comparing. An end without a value is
 * open.
 */
#include "process/year_range.h"

#include <cctype>
#include <string_view>

#include "common/text.h"

namespace process {

using common::Json;

namespace {

bool digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// A year of exactly four digits, or none.
std::optional<int> four_digit_year(std::string_view text) {
  if (text.size() != 4) return std::nullopt;
  int year = 0;
  for (char c : text) {
    if (!digit(c)) return std::nullopt;
    year = year * 10 + (c - '0');
  }
  return year;
}

}  // namespace

std::optional<YearRange> read_year_range(const Json& value) {
  if (value.is_number_integer()) {
    // Checked as 64 bits before narrowing, so a huge number cannot wrap into a plausible year.
    const auto year = value.get<std::int64_t>();
    if (year < 1000 || year > 9999) return std::nullopt;
    return YearRange{static_cast<int>(year), static_cast<int>(year), std::to_string(year)};
  }
  if (!value.is_string()) return std::nullopt;
  const std::string& configured = value.get_ref<const std::string&>();
  const std::string_view text = common::trim_view(configured);
  const auto dash = text.find('-');
  if (dash == std::string_view::npos) {
    auto year = four_digit_year(text);
    if (!year) return std::nullopt;
    return YearRange{year, year, std::string(text)};
  }
  const std::string_view first = common::trim_view(text.substr(0, dash));
  const std::string_view second = common::trim_view(text.substr(dash + 1));
  YearRange range{four_digit_year(first), four_digit_year(second), std::string(text)};
  // A blank end is open, but text that is no year refuses the whole value: "2015-" passes and
  // "2015-x" does not. Only the first dash splits, so "2018-2020-2022" fails on its second end,
  // "2020-2022".
  if ((!first.empty() && !range.from) || (!second.empty() && !range.to)) return std::nullopt;
  if (!range.from && !range.to) return std::nullopt;
  if (range.from && range.to && *range.from > *range.to) return std::nullopt;
  return range;
}

std::optional<int> record_year(const Json& vod_year) {
  if (vod_year.is_number_integer()) {
    const auto year = vod_year.get<std::int64_t>();
    if (year < 1000 || year > 9999) return std::nullopt;
    return static_cast<int>(year);
  }
  if (!vod_year.is_string()) return std::nullopt;
  const std::string_view text = common::trim_view(vod_year.get_ref<const std::string&>());
  // Looks at the fifth character before cutting, so "20191" gives no year while "2019-05-01" gives
  // 2019.
  if (text.size() > 4 && digit(text[4])) return std::nullopt;
  return four_digit_year(text.substr(0, 4));
}

bool outside(const YearRange& range, int year) {
  return (range.from && year < *range.from) || (range.to && year > *range.to);
}

}  // namespace process
