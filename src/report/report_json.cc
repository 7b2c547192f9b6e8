/*
 * Builds the machine-readable counterpart of the text report. report_json walks a finished
 * RunReport and delegates sources, totals and failed records to the helpers above it, which only
 * read their input. Absent texts and page numbers are written as null rather than left out, so a
 * reader finds the same keys in each entry. Source URLs are expected to arrive masked, whereas
 * page URLs of failed records are masked here.
 */
#include "report/report_json.h"

#include <cmath>
#include <ctime>

namespace report {

using common::Json;

namespace {

// These keys are part of the published layout and need not match the member names: no_update is
// written as "unchanged".
Json totals_json(const Totals& totals) {
  return Json{{"collected", totals.collected},    {"success", totals.success},
              {"inserted", totals.inserted},      {"updated", totals.updated},
              {"unchanged", totals.no_update},    {"filtered", totals.filtered},
              {"failed", totals.failed},          {"resent", totals.resent},
              {"unconfirmed", totals.unconfirmed}};
}

// Gives a number, not text: 12.34 becomes 123.4, rounds to 123 and ends as 12.3.
double rounded_tenths(double value) { return std::round(value * 10) / 10; }

Json source_json(const SourceReport& source) {
  const SourceFigures& figures = source.figures;
  Json entry = {{"index", source.index + 1},        {"url", source.url},
                {"pages", figures.pages},           {"pages_failed", figures.pages_failed},
                {"no_page", gave_no_page(figures)}, {"seconds", rounded_tenths(figures.seconds)}};
  entry["kind"] = std::string(process::describe(source.kind).name);
  // Merges the totals into the entry itself, beside "pages" and "url", so a new total must not
  // reuse one of those keys.
  entry.update(totals_json(figures.totals));
  entry["name"] = source.name.empty() ? Json(nullptr) : Json(source.name);
  entry["hours_window"] = source.window.empty() ? Json(nullptr) : Json(source.window);
  entry["resumed"] = source.resumed;
  // Null together with "resumed" true means that only failed pages were read again.
  entry["resumed_from_page"] = source.resumed_from > 0 ? Json(source.resumed_from) : Json(nullptr);
  entry["changed_hours_window"] =
      source.changed_window.empty() ? Json(nullptr) : Json(source.changed_window);
  entry["given_up_pages"] = source.given_up_pages;
  return entry;
}

// Failed records name their source by its (masked) URL.
Json failed_json(const FailedRecord& record, const std::vector<SourceReport>& sources) {
  // Stays null when no reported source has the record's index.
  Json source = nullptr;
  for (const SourceReport& entry : sources) {
    if (entry.index == record.source) source = entry.url;
  }
  return Json{
      {"title", record.title},
      {"source", source},
      {"page_url", record.page_url.empty() ? Json(nullptr) : Json(masked_url(record.page_url))},
      {"reason", record.reason}};
}

}  // namespace

std::string utc_timestamp(double seconds_since_epoch) {
  // Rounds down on both sides of the epoch, where a bare cast would move -0.5 up to 0.
  std::time_t whole = static_cast<std::time_t>(std::floor(seconds_since_epoch));
  std::tm parts{};
  // Fills the local parts instead of the static buffer std::gmtime shares between threads.
  gmtime_r(&whole, &parts);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return buffer;
}

Json report_json(const RunReport& report) {
  // An explicit array makes a run without sources give [] instead of null; the two lists below do
  // the same.
  Json sources = Json::array();
  for (const SourceReport& source : report.sources) sources.push_back(source_json(source));
  Json failed = Json::array();
  for (const FailedRecord& record : report.failed.kept) {
    failed.push_back(failed_json(record, report.sources));
  }
  Json unconfirmed = Json::array();
  for (const FailedRecord& record : report.failed.unconfirmed) {
    Json entry = failed_json(record, report.sources);
    // Both record lists share failed_json, but an entry here carries no reason.
    entry.erase("reason");
    unconfirmed.push_back(std::move(entry));
  }
  return Json{{"schema_version", kReportSchemaVersion},
              {"started_at", utc_timestamp(report.started)},
              {"finished_at", utc_timestamp(report.finished)},
              {"duration_seconds", rounded_tenths(report.finished - report.started)},
              {"dry_run", report.dry_run},
              {"totals", totals_json(report.totals)},
              {"sources", sources},
              {"failed_records", failed},
              {"failed_records_left_out", report.failed.left_out},
              {"unconfirmed_records", unconfirmed},
              {"state_file", report.state_file.empty() ? Json(nullptr) : Json(report.state_file)},
              {"resumed", report.resumed},
              {"finished", !report.stopped}};
}

}  // namespace report
