#pragma once

#include <string>

#include "run/counters.h"

namespace run {

/// Elapsed minutes to the nearest tenth, with exactly one decimal ("1.6").
std::string minutes_text(double minutes);

/// The statistics report printed at the end of a run, line breaks included.
std::string statistics_report(const Totals& totals, double elapsed_minutes);

/// The closing INFO line of a run.
std::string summary_line(const Totals& totals, double elapsed_minutes);

}  // namespace run
