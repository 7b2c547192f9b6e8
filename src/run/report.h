#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "process/content_kind.h"
#include "run/counters.h"

namespace run {

/// Elapsed minutes to the nearest tenth, with exactly one decimal ("1.6").
std::string minutes_text(double minutes);

/// The statistics report printed at the end of a run, line breaks included.
std::string statistics_report(const Totals& totals, double elapsed_minutes);

/// The closing INFO line of a run.
std::string summary_line(const Totals& totals, double elapsed_minutes);

/// A URL fit for a report: the password of its user information and the
/// values of query parameters that look like secrets (pass, key, token ...)
/// shown as "***".
std::string masked_url(std::string_view url);

/// One configured source in the report.
struct SourceReport {
  std::size_t index = 0;  // in `collect_urls`
  std::string url;        // masked
  SourceFigures figures;
  process::ContentKind kind = process::ContentKind::kVod;
};

/// True when the source delivered no page at all.
bool gave_no_page(const SourceFigures& figures);

/// The per-source lines printed after the statistics report, one per
/// source, line breaks included.
std::string source_report(const std::vector<SourceReport>& sources);

}  // namespace run
