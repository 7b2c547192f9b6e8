#include "run/collector.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>

#include "common/failure.h"
#include "common/logger.h"
#include "config/config_check.h"
#include "process/content_kind.h"
#include "report/report.h"
#include "report/report_json.h"
#include "run/dry_run_sink.h"
#include "run/import_sink.h"
#include "run/page_fetcher.h"
#include "run/page_worker.h"
#include "service/build_settings.h"
#include "service/disk_files.h"
#include "source/browser_identity.h"
#include "state/run_start_plan.h"
#include "state/state_file.h"

namespace run {

using common::Json;

namespace {

// An interrupt ends the process from its own thread once the state is saved
// and the notice sent, with no report: the run's thread prints nothing more
// and only waits for that end.
[[noreturn]] void wait_for_the_interrupts_end() {
  for (;;) std::this_thread::sleep_for(std::chrono::minutes(1));
}

CollectorOptions with_defaults(CollectorOptions options) {
  if (!options.out) options.out = &std::cout;
  if (!options.files) options.files = &service::disk_files();
  if (options.update_url.empty()) options.update_url = service::default_update_url();
  if (options.ad_url.empty()) options.ad_url = service::default_ad_url();
  if (options.update_pubkey.empty()) options.update_pubkey = service::default_update_pubkey();
  if (!options.exit_process) options.exit_process = report::exit_at_once(*options.out);
  if (!options.stderr_is_terminal) {
    options.stderr_is_terminal = [] { return ::isatty(STDERR_FILENO) == 1; };
  }
  if (!options.progress_write) options.progress_write = report::write_stderr;
  return options;
}

}  // namespace

MacCmsCollector::MacCmsCollector(config::Configuration configuration,
                                 CollectorOptions collector_options)
    : category_mapping_(std::move(configuration.category_mapping)),
      settings_(std::move(configuration.settings)),
      options_(with_defaults(std::move(collector_options))),
      secret_mask_(settings_.api_key, settings_.form_double_encode),
      counters_(*options_.clock) {
  console_ = std::make_unique<report::Console>(*options_.out, options_.exit_process,
                                               options_.echo_replies);
  proxy_pool_ = std::make_unique<source::ProxyPool>(settings_.proxy_pool.get(), *options_.clock,
                                                    *options_.transport);
  session_ = std::make_unique<net::HttpSession>(*options_.transport, source::session_headers(),
                                                net::RetryPolicy{}, *options_.clock);
  // Pages are read ahead into a buffer of a few pages per posting worker;
  // every place of it may be a page of one source in flight.
  const auto workers =
      static_cast<std::size_t>(std::max<std::int64_t>(1, settings_.threads.value_or(1)));
  std::size_t most_pages = kPagesPerWorker * workers;
  page_buffer_ = std::make_unique<PageBuffer>(first_places_for(workers), most_pages);
  scheduler_ = std::make_unique<PageScheduler>(settings_.sources, settings_.max_pages,
                                               static_cast<std::int64_t>(most_pages));
  bool pauses =
      settings_.min_request_delay.value_or(0) > 0 || settings_.max_request_delay.value_or(0) > 0;
  fetch_pool_ = std::make_unique<FetchPool>(
      *page_buffer_, *scheduler_, most_fetch_threads(workers, pauses), [this] {
        PageFetcher fetcher(settings_, FetchParts{*scheduler_, *feeds_, secret_mask_,
                                                  *options_.clock, *options_.random, run_stop_});
        fetcher.work(*page_buffer_);
      });
  feeds_ = std::make_unique<FeedReader>(*session_, *proxy_pool_, settings_.proxy_pool_enabled,
                                        settings_.feed_timeout, *options_.random);
  importer_ = std::make_unique<Importer>(
      settings_, ImportParts{category_mapping_, secret_mask_, counters_, *console_, *proxy_pool_,
                             *options_.transport, *options_.clock, *options_.random, run_stop_});
  if (options_.dry_run) {
    sink_ = std::make_unique<DryRunSink>(settings_, category_mapping_, counters_, *console_);
  } else {
    sink_ = std::make_unique<ImportSink>(*importer_);
  }
  if (settings_.state_file) {
    state_path_ = *settings_.state_file;
  } else if (!options_.config_path.empty()) {
    state_path_ = state::default_state_path(options_.config_path);
  }
  // A dry run only reads the state: it posts nothing that could be done.
  if (!state_path_.empty() && sink_->posts()) {
    state_tracker_ = std::make_unique<state::StateTracker>(state_path_, settings_.sources,
                                                           *options_.files, *options_.clock);
    page_events_ = state_tracker_.get();
  }
  common::log_debug("采集器初始化完成");
}

MacCmsCollector::~MacCmsCollector() {
  scheduler_->close();
  page_buffer_->close();
  for (auto& thread : workers_) thread.join();
  fetch_pool_->join();
}

void MacCmsCollector::start() {
  try {
    start_time_ = options_.clock->now();
    StartServices services(
        ServiceEndpoints{options_.update_url, options_.ad_url, options_.update_pubkey,
                         options_.countdown_tick, options_.program_path, options_.arguments,
                         options_.launch, options_.package_layout},
        *session_, *console_, *options_.clock);
    if (settings_.check_update) services.check_version_and_update();
    if (settings_.show_ad) services.show_notice();
    run();
  } catch (const std::exception& failure) {
    common::log_error("程序异常: " + common::describe(failure));
    common::log_debug(common::stack_trace(failure));
    failed_to_start();
    console_->end_process(1);
  }
}

void MacCmsCollector::run() {
  if (!settings_.sources_configured) {
    common::log_error("未配置采集URL，无法开始采集");
    return;
  }
  sink_->begin_run();
  std::map<std::size_t, state::ResumePoint> resumed = begin_state();
  {
    common::MutexLock lock(resumed_mutex_);
    resumed_ = resumed;
  }
  scheduler_->queue_first_pages(0, resumed);

  std::int64_t threads_count = settings_.threads.get();
  common::log_info("启动 " + std::to_string(threads_count) + " 个工作线程");
  run_began_ = options_.clock->now();
  if (options_.stderr_is_terminal()) {
    console_->show_progress(
        *options_.clock, [this] { return progress_figures(); }, options_.progress_write);
  }
  // One fetch to begin with: the posting workers add fetches while they
  // wait for pages that take long to come.
  fetch_pool_->start(1);
  for (std::int64_t i = 0; i < threads_count; ++i) {
    workers_.emplace_back([this] {
      PageWorker worker(settings_, PageParts{*scheduler_, *sink_, counters_, *console_,
                                             category_mapping_, run_stop_, page_events_});
      worker.work(*page_buffer_, *fetch_pool_);
    });
  }

  scheduler_->wait_until_done();
  if (run_stop_.reason() == StopReason::kInterrupted) wait_for_the_interrupts_end();
  // A role is linked to a video the site already has: the sources of a
  // later round are read once the records of the rounds before are posted.
  for (int round = 1; round < process::kRunRounds && !run_stop_.stopped(); ++round) {
    if (scheduler_->queue_first_pages(round, resumed)) scheduler_->wait_until_done();
  }
  if (state_tracker_) state_tracker_->finish(run_stop_.stopped());
  console_->hide_progress();
  common::log_info("所有任务已完成");

  double end_time = options_.clock->now();
  double elapsed_mins = (end_time - start_time_) / 60.0;
  report::RunReport report = run_report(end_time);
  console_->print_report(report.totals, elapsed_mins, report.sources, early_end_line());
  if (state_tracker_) {
    common::log_info("运行记录已保存: " + state_path_ +
                     (resumed.empty() ? "" : "，本次从上次中断处继续"));
  }
  write_report_file(report);
  send_notice(report, elapsed_mins);
  sink_->end_run();
  common::log_info(report::summary_line(report.totals, elapsed_mins));
}

std::map<std::size_t, state::ResumePoint> MacCmsCollector::begin_state() {
  state::RunState last =
      state_path_.empty() ? state::RunState{} : state::load_state_file(state_path_);
  double started = start_time_ > 0 ? start_time_.load() : options_.clock->now();
  auto naming = [this](std::size_t source) { return source_name(source); };
  state::apply_auto_windows(last, settings_.sources, started, naming);
  std::map<std::size_t, state::ResumePoint> resumed =
      state::plan_resume(last, settings_.sources, options_.resume, naming);
  if (state_tracker_) {
    std::set<std::size_t> kept;
    for (const auto& [source, point] : resumed) kept.insert(source);
    state_tracker_->begin(std::move(last), started, kept);
  }
  return resumed;
}

std::string MacCmsCollector::source_name(std::size_t source) const {
  const source::SourceEntry& entry = settings_.sources.at(source);
  return entry.name.empty() ? secret_mask_(report::masked_url(entry.url)) : entry.name;
}

void MacCmsCollector::interrupted() {
  run_stop_.stop(StopReason::kInterrupted);
  if (state_tracker_) state_tracker_->finish(true);
  send_notice_now();
}

report::ProgressFigures MacCmsCollector::progress_figures() {
  report::ProgressFigures figures;
  for (const auto& [index, source] : counters_.sources()) figures.pages_done += source.pages;
  // Tasks put on the queue from outside the run are known once done.
  figures.pages_known = std::max(scheduler_->pages_known(), figures.pages_done);
  figures.totals = counters_.snapshot();
  figures.seconds = options_.clock->now() - run_began_;
  return figures;
}

std::vector<report::SourceReport> MacCmsCollector::source_reports() const {
  std::map<std::size_t, report::SourceFigures> figures = counters_.sources();
  std::map<std::size_t, state::ResumePoint> resumed = resumed_sources();
  std::vector<report::SourceReport> reports;
  for (std::size_t index = 0; index < settings_.sources.size(); ++index) {
    const std::string& url = settings_.sources[index].url;
    if (url.empty()) continue;
    report::SourceReport report;
    report.index = index;
    report.url = secret_mask_(report::masked_url(url));
    report.name = settings_.sources[index].name;
    report.window = settings_.sources[index].hour_window.value_or("");
    if (auto point = resumed.find(index); point != resumed.end()) {
      report.resumed = true;
      report.resumed_from = point->second.first_page;
    }
    report.kind = settings_.sources[index].kind;
    if (auto found = figures.find(index); found != figures.end()) report.figures = found->second;
    reports.push_back(std::move(report));
  }
  return reports;
}

report::RunReport MacCmsCollector::run_report(double end_time) const {
  return report::RunReport{.started = start_time_,
                           .finished = end_time,
                           .totals = counters_.snapshot(),
                           .sources = source_reports(),
                           .failed = counters_.failed_records(),
                           .dry_run = !sink_->posts(),
                           .state_file = state_path_,
                           .resumed = !resumed_sources().empty(),
                           .stopped = run_stop_.stopped()};
}

void MacCmsCollector::write_report_file(const report::RunReport& report) {
  if (options_.report_json_path.empty()) return;
  try {
    options_.files->replace_file(options_.report_json_path,
                                 common::dump_json_indented(report::report_json(report)));
    common::log_info("JSON报告已写入: " + options_.report_json_path);
  } catch (const std::exception& failure) {
    report_unwritten_ = true;
    common::log_error("JSON报告无法写入 " + options_.report_json_path + ": " +
                      common::describe(failure));
  }
}

void MacCmsCollector::send_notice(const report::RunReport& report, double elapsed_minutes) {
  if (!settings_.notify) return;
  bool problems = report.stopped || report.totals.failed > 0;
  for (const report::SourceReport& source : report.sources)
    problems |= report::gave_no_page(source.figures);
  std::string lines = report::statistics_report(report.totals, elapsed_minutes, early_end_line());
  if (!report.sources.empty()) lines += report::source_report(report.sources);
  if (report.stopped) lines = "运行未完成\n" + lines;
  service::send_run_notice(*settings_.notify, {report::report_json(report), lines, problems},
                           *options_.transport, *options_.clock);
}

void MacCmsCollector::failed_to_start() {
  run_stop_.stop(StopReason::kInterrupted);
  send_notice_now();
}

void MacCmsCollector::send_notice_now() {
  double now = options_.clock->now();
  send_notice(run_report(now), (now - start_time_) / 60.0);
}

std::string MacCmsCollector::early_end_line() const {
  if (run_stop_.reason() != StopReason::kSiteDown) return "";
  return report::site_down_line(settings_.site_outage_wait);
}

std::map<std::size_t, state::ResumePoint> MacCmsCollector::resumed_sources() const {
  common::MutexLock lock(resumed_mutex_);
  return resumed_;
}

bool MacCmsCollector::run_had_errors() const {
  if (report_unwritten_ || counters_.snapshot().failed > 0) return true;
  if (run_stop_.reason() == StopReason::kSiteDown) return true;
  for (const report::SourceReport& source : source_reports()) {
    if (report::gave_no_page(source.figures)) return true;
  }
  return false;
}

}  // namespace run
