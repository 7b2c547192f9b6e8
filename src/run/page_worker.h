#pragma once

#include <cstddef>
#include <map>
#include <string>

#include "cms/secrets.h"
#include "common/clock.h"
#include "common/json.h"
#include "common/random.h"
#include "process/category_mapping.h"
#include "run/collect_task.h"
#include "run/console.h"
#include "run/counters.h"
#include "run/feed_reader.h"
#include "run/page_context.h"
#include "run/page_events.h"
#include "run/page_scheduler.h"
#include "run/record_sink.h"
#include "run/run_stop.h"
#include "run/settings.h"

namespace run {

/// What a page worker works with; every part outlives it.
struct PageParts {
  PageScheduler& scheduler;
  FeedReader& feeds;
  RecordSink& sink;
  Counters& counters;
  Console& console;
  const process::CategoryMapping& category_mapping;
  const cms::SecretMask& mask;
  common::Clock& clock;
  common::Random& random;
  const RunStop& stop;
  PageEvents* events = nullptr;  // told of every page that ends
};

/// One record's way through a run, a page at a time: the page is read, the
/// pages after it are queued, its items counted, validated (refusals
/// counted), prepared exactly once (a record that cannot be prepared
/// counted failed on its own) and handed to the sink.
///
/// A page whose source has a remark is prepared as soon as it is read,
/// before validation, so validation sees the type ids preparation gave;
/// other pages are prepared after validation.
///
/// Thread-safety: each worker thread has its own PageWorker; the parts guard
/// themselves.
class PageWorker {
 public:
  PageWorker(const Settings& settings, PageParts parts);

  /// Takes tasks until the scheduler closes or the run stops; a failure ends
  /// only its task.
  void work();

  /// Handles one task: its page, counted for its source. Throws what ends
  /// the task (an hour window that is no number).
  void handle(const CollectTask& task);

 private:
  using Unprepared = std::map<std::size_t, std::string>;  // item index → why

  /// Reads the page and queues the pages after it; with a remark also
  /// prepares it (failures into `unprepared`). An empty list when the page
  /// gave nothing; never throws.
  common::Json read_page(const CollectTask& task, const PageContext& page, Unprepared& unprepared);
  /// True when the page delivered a list.
  bool collect(const CollectTask& task, const PageContext& page);
  void prepare(common::Json& items, const PageContext& page, Unprepared& unprepared);
  void report_unprepared(const common::Json& item, std::size_t index, const std::string& failure,
                         const PageContext& page);
  PageContext page_of(const CollectTask& task, std::string url) const;
  /// The source as lines name it: its remark, else its masked URL.
  std::string source_name(std::size_t source) const;
  void pause_between_requests();

  const Settings& settings_;
  PageParts parts_;
};

}  // namespace run
