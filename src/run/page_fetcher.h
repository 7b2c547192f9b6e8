#pragma once

#include <optional>

#include "cms/secrets.h"
#include "common/clock.h"
#include "common/json.h"
#include "common/random.h"
#include "config/settings.h"
#include "run/feed_reader.h"
#include "run/fetched_page.h"
#include "run/page_buffer.h"
#include "run/page_scheduler.h"
#include "run/run_stop.h"
#include "source/collect_task.h"
#include "source/page_context.h"

namespace run {

/// What the fetch stage works with; every part outlives it.
struct FetchParts {
  PageScheduler& scheduler;
  FeedReader& feeds;
  const cms::SecretMask& mask;
  common::Clock& clock;
  common::Random& random;
  const RunStop& stop;
};

/// The fetch stage of a run: takes page tasks, reads and decodes each page,
/// queues the pages after it and hands it to the posting workers through
/// the page buffer, pausing before each request but its first as
/// configured. It never
/// counts: a page is counted when a posting worker starts on it, so pages
/// read but never posted leave no trace in the figures.
///
/// Thread-safety: each fetch thread has its own PageFetcher; the parts
/// guard themselves.
class PageFetcher {
 public:
  PageFetcher(const config::Settings& settings, FetchParts parts);

  /// Fetches pages into `buffer` until the scheduler closes. Once the run is
  /// stopped (the pause before a request included) no page is requested:
  /// the tasks only leave the queue.
  void work(PageBuffer& buffer);

  /// Reads one task's page and queues the pages after it. Throws what ends
  /// the task before any request (an hour window that is no number).
  FetchedPage fetch(const source::CollectTask& task);

  /// The page a task asks for, with its source named for the lines about it.
  source::PageContext page_of(const source::CollectTask& task) const;
  /// The source as lines name it: its remark, else its name, else its
  /// masked URL.
  std::string source_name(std::size_t source) const;

 private:
  /// The page's records, possibly none; nullopt when the page gave no list.
  /// Never throws.
  std::optional<process::Records> read_records(const source::CollectTask& task,
                                               const source::PageContext& page);
  void pause_between_requests();

  const config::Settings& settings_;
  FetchParts parts_;
};

}  // namespace run
