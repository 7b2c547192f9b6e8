#pragma once

#include <string>

#include "report/counters.h"

namespace testing_support {

/// The figure of the report a run printed on the line "{label}: N 条"
/// (label a plain word, no regex characters); -1 when no such line.
long report_value(const std::string& out, const std::string& label);

/// The figures of the last report printed into `out`, read back from its
/// lines; a figure whose line is missing is -1.
report::Totals printed_totals(const std::string& out);

}  // namespace testing_support
