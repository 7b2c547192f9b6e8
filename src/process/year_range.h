#pragma once

#include <optional>
#include <string>

#include "common/json.h"

namespace process {

/// `years`: the release years a video source keeps, both ends included; an
/// open end has no bound. `text` is the range as configured ("2018-2022"),
/// for the reason of a refused record.
struct YearRange {
  std::optional<int> from;
  std::optional<int> to;
  std::string text;
};

/// Reads `value`: "2015-", "-2020", "2018-2022", one year ("2019" or 2019);
/// years of four digits, spaces around them allowed, the first end not after
/// the second. None for any other value. Never throws.
std::optional<YearRange> read_year_range(const common::Json& value);

/// The year of a record's `vod_year` when it reads as one: a number, or a
/// text whose first four characters, after spaces, are digits not followed by
/// another digit ("2019", "2019年"). None for anything else (missing, "",
/// "0", "未知", "19"): such a record has no year. Never throws.
std::optional<int> record_year(const common::Json& vod_year);

/// Whether `year` lies outside `range`.
bool outside(const YearRange& range, int year);

}  // namespace process
