#include "run/collector.h"

#include <unistd.h>

#include <chrono>
#include <iostream>

#include "common/failure.h"
#include "common/logger.h"
#include "process/content_kind.h"
#include "run/dry_run_sink.h"
#include "run/import_sink.h"
#include "run/page_fetcher.h"
#include "run/page_worker.h"
#include "service/build_settings.h"
#include "service/disk_files.h"
#include "source/browser_identity.h"

namespace run {

namespace {

// An interrupt ends the run from its own thread (the state saved, the
// report told) and then the process: the run's thread only waits for that
// end.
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
  proxy_pool_ = std::make_unique<source::ProxyPool>(settings_.proxy_pool, *options_.clock,
                                                    *options_.transport, *options_.random);
  session_ = std::make_unique<net::HttpSession>(*options_.transport, source::session_headers(),
                                                net::RetryPolicy{}, *options_.clock);
  // Pages are read ahead into a buffer of a few pages per posting worker;
  // every place of it may be a page of one source in flight.
  const auto workers = static_cast<std::size_t>(settings_.threads);
  std::size_t most_pages = kPagesPerWorker * workers;
  page_buffer_ = std::make_unique<PageBuffer>(first_places_for(workers), most_pages);
  scheduler_ = std::make_unique<PageScheduler>(settings_.sources, settings_.max_pages,
                                               static_cast<std::int64_t>(most_pages));
  bool pauses = settings_.min_request_delay > 0 || settings_.max_request_delay > 0;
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
  // A dry run only reads the state: it posts nothing that could be done.
  state_ = std::make_unique<state::StateKeeper>(
      settings_.sources, settings_.state_file, options_.config_path, options_.package_folders,
      sink_->posts(), secret_mask_, *options_.files, *options_.clock);
  end_ = std::make_unique<report::RunEnd>(
      settings_, report::RunEndChoices{options_.report_json_path, state_->path(), !sink_->posts()},
      report::RunEndParts{counters_, *console_, secret_mask_, *options_.files, *options_.transport,
                          *options_.clock});
  common::log_debug("采集器初始化完成");
}

// The threads use the parts by reference, so they have to end before the members are destroyed.
// Scheduler and buffer are closed first, because a thread still waiting on one of them would keep
// the joins from returning. The posting workers are joined before the fetch pool since they can
// still ask it for more fetches.
MacCmsCollector::~MacCmsCollector() {
  scheduler_->close();
  page_buffer_->close();
  for (auto& thread : workers_) thread.join();
  fetch_pool_->join();
}

void MacCmsCollector::start() {
  try {
    end_->began(options_.clock->now());
    StartServices services(
        ServiceEndpoints{options_.update_url, options_.ad_url, options_.update_pubkey,
                         options_.countdown_tick, options_.program_path, options_.arguments,
                         options_.launch, options_.package_layout},
        *session_, *console_, *options_.clock);
    services.start(settings_.check_update, settings_.show_ad);
    run();
  } catch (const std::exception& failure) {
    common::log_error("程序异常: " + common::describe(failure));
    common::log_debug(common::stack_trace(failure));
    failed_to_start();
    console_->end_process(1);
  }
}

void MacCmsCollector::run() {
  sink_->begin_run();
  double started = end_->started() > 0 ? end_->started() : options_.clock->now();
  std::map<std::size_t, state::ResumePoint> resumed = state_->begin(started, options_.resume);
  std::map<std::size_t, report::ResumedSource> went_on;
  for (const auto& [source, point] : resumed) {
    went_on[source] = {.first_page = point.first_page, .changed_window = point.changed_window};
  }
  end_->resumed(std::move(went_on));
  scheduler_->queue_first_pages(0, resumed);

  std::int64_t threads_count = settings_.threads;
  common::log_info("启动 " + std::to_string(threads_count) + " 个工作线程");
  double began = options_.clock->now();
  if (options_.stderr_is_terminal()) {
    console_->show_progress(
        *options_.clock,
        [this, began] {
          return report::progress_figures(counters_, scheduler_->pages_known(),
                                          options_.clock->now() - began);
        },
        options_.progress_write);
  }
  // One fetch to begin with: the posting workers add fetches while they
  // wait for pages that take long to come.
  fetch_pool_->start(1);
  for (std::int64_t i = 0; i < threads_count; ++i) {
    workers_.emplace_back([this] {
      PageWorker worker(settings_, PageParts{*scheduler_, *sink_, counters_, *console_,
                                             category_mapping_, run_stop_, state_->page_events()});
      worker.work(*page_buffer_, *fetch_pool_);
    });
  }

  scheduler_->wait_until_done();
  if (run_stop_.reason() == report::StopReason::kInterrupted) wait_for_the_interrupts_end();
  // A role is linked to a video the site already has: the sources of a
  // later round are read once the records of the rounds before are posted.
  for (int round = 1; round < process::kRunRounds && !run_stop_.stopped(); ++round) {
    if (scheduler_->queue_first_pages(round, resumed)) scheduler_->wait_until_done();
  }
  end_->given_up(state_->finish(run_stop_.stopped(), scheduler_->paging()));
  console_->hide_progress();
  common::log_info("所有任务已完成");
  end_->finish(run_stop_.reason());
}

void MacCmsCollector::interrupted() {
  run_stop_.stop(report::StopReason::kInterrupted);
  state_->finish(true);
  // Records still being posted have no outcome yet: the report leaves them
  // out, and their pages are read again by the next run.
  end_->finish(run_stop_.reason());
}

void MacCmsCollector::failed_to_start() {
  run_stop_.stop(report::StopReason::kInterrupted);
  end_->notice_now(run_stop_.reason());
}

}  // namespace run
