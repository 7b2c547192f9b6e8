/*
 * Tells how a run ended through the console, a JSON file, a notice and the log. finish builds one
 * RunReport from the counters, the settings and the resume data and hands that same report to each
 * output, so their figures agree even while workers go on counting. notice_now builds its own
 * report and only sends the notice. mutex_ is held briefly to replace, copy or test the two maps,
 * whereas end_mutex_ covers the whole of finish and is also taken by had_errors. Resumed and
 * given-up pages must be set before finish to appear in its report.
 */
#include "report/run_end.h"

#include <algorithm>

#include "common/failure.h"
#include "common/json.h"
#include "common/logger.h"

namespace report {

RunEnd::RunEnd(const config::Settings& settings, RunEndChoices choices, RunEndParts parts)
    : settings_(settings), choices_(std::move(choices)), parts_(parts) {}

void RunEnd::began(double time) { started_ = time; }

void RunEnd::resumed(std::map<std::size_t, ResumedSource> sources) {
  common::MutexLock lock(mutex_);
  resumed_ = std::move(sources);
}

void RunEnd::given_up(std::map<std::size_t, std::vector<std::int64_t>> pages) {
  common::MutexLock lock(mutex_);
  given_up_ = std::move(pages);
}

void RunEnd::finish(StopReason reason) {
  // Held to the end of the function, through file and network work, so a second caller blocks here
  // until the first is through and then returns at the ended_ test.
  common::MutexLock end(end_mutex_);
  if (ended_) return;
  ended_ = true;
  // Kept for had_errors, which counts any reason but kNone as an error.
  reason_ = reason;
  double end_time = parts_.clock.now();
  double elapsed_minutes = (end_time - started_) / 60.0;
  RunReport report = report_at(end_time, reason);
  parts_.console.print_report(report.totals, elapsed_minutes, report.sources,
                              early_end_line(reason));
  if (!report.state_file.empty() && !report.dry_run) {
    common::log_info("运行记录已保存: " + report.state_file +
                     (report.resumed ? "，本次从上次中断处继续" : ""));
  }
  // Runs before the notice and does not throw for a std::exception, so a file that cannot be
  // written still leaves the notice and the summary to follow.
  report_unwritten_ = !write_report_file(report);
  send_notice(report, reason, elapsed_minutes);
  if (report.dry_run) parts_.console.print_line(kDryRunMarker);
  common::log_info(summary_line(report.totals, elapsed_minutes));
}

// Leaves ended_ and reason_ untouched and takes no end_mutex_, so a later finish still tells the
// run's end in full.
void RunEnd::notice_now(StopReason reason) {
  double now = parts_.clock.now();
  send_notice(report_at(now, reason), reason, (now - started_) / 60.0);
}

bool RunEnd::had_errors() const {
  {
    // Waits for a finish still under way in another thread; the scope releases the lock before the
    // counters are asked.
    common::MutexLock end(end_mutex_);
    if (report_unwritten_ || reason_ != StopReason::kNone) return true;
  }
  if (parts_.counters.snapshot().failed > 0) return true;
  // Goes through the configured sources rather than the counters' entries, so a source that never
  // got an entry is judged as well.
  for (const SourceReport& source : source_reports(parts_.counters.sources())) {
    if (gave_no_page(source.figures)) return true;
  }
  return false;
}

RunReport RunEnd::report_at(double end_time, StopReason reason) const {
  bool resumed = false;
  {
    // Released before the counters are called and before source_reports, which locks mutex_
    // itself.
    common::MutexLock lock(mutex_);
    resumed = !resumed_.empty();
  }
  CountedRun counted = parts_.counters.counted();
  return RunReport{.started = started_,
                   .finished = end_time,
                   .totals = counted.totals,
                   .sources = source_reports(counted.sources),
                   .failed = std::move(counted.failed),
                   .dry_run = choices_.dry_run,
                   .state_file = choices_.state_file,
                   .resumed = resumed,
                   .stopped = reason != StopReason::kNone};
}

// Makes one report per configured source, in the order of the settings, joining the counted
// figures with the resume data by index. Both maps are copied under the lock so that the masking
// and copying below run without it.
std::vector<SourceReport> RunEnd::source_reports(
    const std::map<std::size_t, SourceFigures>& figures) const {
  std::map<std::size_t, ResumedSource> resumed;
  std::map<std::size_t, std::vector<std::int64_t>> given_up;
  {
    common::MutexLock lock(mutex_);
    resumed = resumed_;
    given_up = given_up_;
  }
  std::vector<SourceReport> reports;
  for (std::size_t index = 0; index < settings_.sources.size(); ++index) {
    const source::SourceEntry& entry = settings_.sources[index];
    // Skipped entries still use up their index: with the second of three URLs empty, the report
    // shows sources 1 and 3. Counters and resume data use the same index, so it must not be
    // renumbered.
    if (entry.url.empty()) continue;
    SourceReport report;
    report.index = index;
    // Two masks apply in turn: masked_url for the URL's password and secret-looking parameters,
    // then the run's own mask for the receive password.
    report.url = parts_.mask(masked_url(entry.url));
    report.name = entry.name;
    report.window = entry.hour_window;
    // Being in the map is what marks a source as resumed; its first_page may well be 0.
    if (auto went_on = resumed.find(index); went_on != resumed.end()) {
      report.resumed = true;
      report.resumed_from = went_on->second.first_page;
      report.changed_window = went_on->second.changed_window;
    }
    if (auto pages = given_up.find(index); pages != given_up.end()) {
      report.given_up_pages = pages->second;
    }
    report.kind = entry.kind;
    // A source without counted figures keeps the default ones and is still listed.
    if (auto found = figures.find(index); found != figures.end()) report.figures = found->second;
    reports.push_back(std::move(report));
  }
  return reports;
}

std::string RunEnd::early_end_line(StopReason reason) const {
  // Other reasons give an empty text, which the report and the robots' message leave out.
  if (reason != StopReason::kSiteDown) return "";
  return site_down_line(settings_.site_outage_wait);
}

bool RunEnd::write_report_file(const RunReport& report) const {
  // No path means no file was asked for, which counts as success and so is no error of the run.
  if (choices_.report_json_path.empty()) return true;
  try {
    parts_.files.replace_file(choices_.report_json_path,
                              common::dump_json_indented(report_json(report)));
    common::log_info("JSON报告已写入: " + choices_.report_json_path);
    return true;
  } catch (const std::exception& failure) {
    common::log_error("JSON报告无法写入 " + choices_.report_json_path + ": " +
                      common::describe(failure));
    return false;
  }
}

// Does nothing unless notify is set. The notice is marked as a problem when the run stopped early,
// a record failed or a source gave no page; one such source is enough, whatever the others did.
void RunEnd::send_notice(const RunReport& report, StopReason reason, double elapsed_minutes) const {
  if (!settings_.notify) return;
  bool problems = report.stopped || report.totals.failed > 0;
  for (const SourceReport& source : report.sources) problems |= gave_no_page(source.figures);
  std::string lines = statistics_report(report.totals, elapsed_minutes, early_end_line(reason));
  if (!report.sources.empty()) lines += source_report(report.sources);
  // Put in front so that the reader sees the run was cut short before any figures.
  if (report.stopped) lines = "运行未完成\n" + lines;
  service::send_run_notice(
      *settings_.notify,
      {report_json(report), lines, problems,
       robot_message(*settings_.notify, report, elapsed_minutes, early_end_line(reason))},
      parts_.transport, parts_.clock);
}

std::vector<std::string> robot_message(const service::RunNoticeSettings& settings,
                                       const RunReport& report, double elapsed_minutes,
                                       const std::string& early_end) {
  std::vector<std::string> message = {notice_heading(settings)};
  if (report.stopped) message.emplace_back("运行未完成");
  auto n = [](std::int64_t value) { return std::to_string(value); };
  const Totals& t = report.totals;
  message.push_back("采集 " + n(t.collected) + " 条: 新增 " + n(t.inserted) + ", 更新 " +
                    n(t.updated) + ", 无需更新 " + n(t.no_update) + ", 过滤 " + n(t.filtered) +
                    ", 失败 " + n(t.failed) + "; 耗时 " + minutes_text(elapsed_minutes) + " 分钟");
  if (!early_end.empty()) message.push_back(early_end);
  // Pointers let the order change while the report stays const; they are valid only as long as the
  // report is.
  std::vector<const SourceReport*> sources;
  for (const SourceReport& source : report.sources) sources.push_back(&source);
  // Moves the sources in trouble to the front and keeps the settings' order within both groups: if
  // only the third of four failed, the order is 3, 1, 2, 4.
  std::stable_partition(sources.begin(), sources.end(), [](const SourceReport* source) {
    return source->figures.totals.failed > 0 || gave_no_page(source->figures);
  });
  for (const SourceReport* source : sources) message.push_back(source_line(*source));
  return message;
}

// The separator appears only between two non-empty parts; with both empty the heading is empty
// too.
std::string notice_heading(const service::RunNoticeSettings& settings) {
  if (settings.site.empty()) return settings.name;
  if (settings.name.empty()) return settings.site;
  return settings.name + " · " + settings.site;
}

// Fills the same four parts as send_notice, in the same order: JSON, text, problem flag and
// robots' message. The flag is fixed to true, and the JSON holds just "finished" and "error",
// since there are no totals or sources to tell.
service::RunNoticeContent start_failure_notice(const service::RunNoticeSettings& settings,
                                               const std::string& failure) {
  common::Json report = {{"finished", false}, {"error", failure}};
  return {report,
          "启动失败: " + failure + "\n",
          true,
          {notice_heading(settings), "启动失败: " + failure}};
}

}  // namespace report
