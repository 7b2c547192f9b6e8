// The parts of the end-of-run report beyond the statistics block: one line
// per source and, when asked for, the report as a JSON file.
#include "common/failure.h"
#include "common/logger.h"
#include "common/values.h"
#include "run/collector.h"
#include "run/report_json.h"
#include "service/json_file.h"

namespace run {

// Builds one row per source that has a URL, in configured order. The index stays the position in
// the settings, so when the second of three sources has no URL the rows carry 0 and 2.
std::vector<SourceReport> MacCmsCollector::source_reports() const {
  std::map<std::size_t, SourceFigures> figures = counters_.sources();
  std::vector<SourceReport> reports;
  for (std::size_t index = 0; index < settings_.sources.size(); ++index) {
    const common::Json& url = settings_.sources[index].url;
    if (!common::is_set(url)) continue;
    SourceReport report;
    report.index = index;
    report.url = (*secret_mask_)(masked_url(common::text_form(url)));
    // A source without figures keeps the default ones and still gets its row, which lets
    // run_had_errors notice a source that was never read.
    if (auto found = figures.find(index); found != figures.end()) report.figures = found->second;
    reports.push_back(std::move(report));
  }
  return reports;
}

// The text report is printed before the JSON file is tried, so a failed write costs only the file.
void MacCmsCollector::finish_report(const Totals& totals, double end_time) {
  std::vector<SourceReport> sources = source_reports();
  if (!sources.empty()) print_raw(source_report(sources));
  if (options_.report_json_path.empty()) return;
  RunReport report{.started = start_time_,
                   .finished = end_time,
                   .totals = totals,
                   .sources = std::move(sources),
                   .failed = counters_.failed_records(),
                   .dry_run = options_.dry_run};
  try {
    service::write_json_file(options_.report_json_path, report_json(report));
    common::log_info("JSON报告已写入: " + options_.report_json_path);
  } catch (const std::exception& failure) {
    // The failure is remembered rather than thrown. run_had_errors reads this flag, so it has to
    // be called after this method to see it.
    report_unwritten_ = true;
    common::log_error("JSON报告无法写入 " + options_.report_json_path + ": " +
                      common::describe(failure));
  }
}

bool MacCmsCollector::run_had_errors() const {
  if (report_unwritten_ || counters_.snapshot().failed > 0) return true;
  for (const SourceReport& source : source_reports()) {
    if (gave_no_page(source.figures)) return true;
  }
  return false;
}

}  // namespace run
