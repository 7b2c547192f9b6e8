#pragma once

#include <cstdint>
#include <string>

namespace run {

/// The seven statistics counters of a run.
struct Totals {
  std::int64_t collected = 0;
  std::int64_t success = 0;
  std::int64_t inserted = 0;
  std::int64_t updated = 0;
  std::int64_t no_update = 0;
  std::int64_t filtered = 0;
  std::int64_t failed = 0;
};

/// Elapsed minutes to the nearest tenth, with exactly one decimal ("1.6").
std::string minutes_text(double minutes);

/// The statistics report printed at the end of a run, line breaks included.
std::string statistics_report(const Totals& totals, double elapsed_minutes);

/// The closing INFO line of a run.
std::string summary_line(const Totals& totals, double elapsed_minutes);

}  // namespace run
