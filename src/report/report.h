#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "process/content_kind.h"
#include "report/counters.h"

namespace report {

/// A number as the operator reads it in lines and reports: to the nearest
/// tenth, with exactly one decimal ("1.6").
std::string one_decimal(double value);
/// Elapsed minutes with one decimal.
std::string minutes_text(double minutes);

/// The statistics report printed at the end of a run, line breaks included;
/// `early_end`, when given, says why the run ended before its sources did.
std::string statistics_report(const Totals& totals, double elapsed_minutes,
                              std::string_view early_end = {});

/// The report's line for a run that ended because the site stayed down for
/// the outage wait of `seconds`.
std::string site_down_line(double seconds);

/// The line printed after the report of a dry run.
inline constexpr const char* kDryRunMarker = "（试运行：未提交任何数据）";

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
  process::ContentKind kind = process::kDefaultKind;
  std::string name{};    // as configured; empty: none
  std::string window{};  // the `h=` value used; empty: none
  bool resumed = false;  // the source went on where the last run stopped
  /// The page it went on from; 0 when only its failed pages were read again.
  std::int64_t resumed_from = 0;
  /// The hour window in which the resume read the records changed since the
  /// interrupted run began; empty: none.
  std::string changed_window{};
  /// Failed pages given up in this run (failed in too many runs).
  std::vector<std::int64_t> given_up_pages{};
};

/// What a resumed source reads besides the pages it had not done.
struct ResumedSource {
  std::int64_t first_page = 0;   // SourceReport::resumed_from
  std::string changed_window{};  // SourceReport::changed_window
};

/// True when the source delivered no page at all: every page it ended gave
/// no list, and no record of a page still being posted (when an interrupt
/// ends the run) has its outcome.
bool gave_no_page(const SourceFigures& figures);
/// True when every page the source delivered was an empty list: its feed
/// had nothing new (an hour window without updates), which is no failure.
bool found_nothing_new(const SourceFigures& figures);

/// The per-source lines printed after the statistics report, one per
/// source, line breaks included. A source is shown by its name when it has one;
/// a source that found nothing new ends its line with " | 无新数据".
std::string source_report(const std::vector<SourceReport>& sources);
/// One source's line of `source_report`, without its line break.
std::string source_line(const SourceReport& source);

}  // namespace report
