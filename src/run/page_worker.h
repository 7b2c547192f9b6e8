#pragma once

#include <cstddef>
#include <map>
#include <string>

#include "common/json.h"
#include "config/settings.h"
#include "process/category_mapping.h"
#include "report/console.h"
#include "report/counters.h"
#include "run/fetch_pool.h"
#include "run/fetched_page.h"
#include "run/page_buffer.h"
#include "run/page_scheduler.h"
#include "run/record_sink.h"
#include "run/run_stop.h"
#include "source/collect_task.h"
#include "source/page_context.h"
#include "state/page_events.h"

namespace run {

/// What a page worker works with; every part outlives it.
struct PageParts {
  PageScheduler& scheduler;
  RecordSink& sink;
  report::Counters& counters;
  report::Console& console;
  const process::CategoryMapping& category_mapping;
  const RunStop& stop;
  state::PageEvents* events = nullptr;  // told of every page that ends
};

/// The posting stage of a run, a page at a time: a page read by the fetch
/// stage has its records counted read, validated (refusals counted),
/// prepared exactly once (a record that cannot be prepared counted failed on
/// its own) and handed to the sink; then the page is counted and reported
/// done, unless the run stopped while its records were being posted.
///
/// A page whose source has a remark is prepared before validation, so
/// validation sees the type ids preparation gave; other pages are prepared
/// after validation.
///
/// Thread-safety: each worker thread has its own PageWorker; the parts guard
/// themselves.
class PageWorker {
 public:
  PageWorker(const config::Settings& settings, PageParts parts);

  /// Posts the pages of `buffer` until the scheduler closes; a failure ends
  /// only its page. Once the run is stopped a page taken is dropped: neither
  /// counted nor reported done. Before each wait for a page `fetch_pool`
  /// hears of it, so that it can add a fetch.
  void work(PageBuffer& buffer, FetchPool& fetch_pool);

  /// Posts one page read by the fetch stage and counts it for its source.
  void post(FetchedPage& fetched);

 private:
  using Unprepared = std::map<std::size_t, std::string>;  // item index → why

  /// How the page ended.
  enum class PageEnd {
    kNoList,     // the page gave no list
    kEmptyList,  // the page gave an empty list: a valid answer without records
    kDone,       // every record has its outcome
    kCut,        // the run stopped before some records were posted
  };
  PageEnd collect(FetchedPage& fetched);
  /// Prepares a page of a source with a remark before validation (failures
  /// into `unprepared`, reported later); false when the page cannot be
  /// prepared at all.
  bool prepare_before_validation(process::Records& records, const source::PageContext& page,
                                 Unprepared& unprepared);
  void prepare(process::Records& records, const source::PageContext& page, Unprepared& unprepared);
  void report_unprepared(const process::Record& record, std::size_t index,
                         const std::string& failure, const source::PageContext& page);

  const config::Settings& settings_;
  PageParts parts_;
};

}  // namespace run
