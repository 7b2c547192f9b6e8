#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/json.h"
#include "common/mutex.h"
#include "common/task_queue.h"
#include "common/text_digest.h"
#include "source/collect_task.h"
#include "source/source_entry.h"
#include "state/resume_point.h"
#include "state/run_paging.h"

namespace run {

/// The pages of a run: the queue of page tasks the workers take, and every
/// decision about which page comes next. It queues the first page of each
/// source, applies the hour window, follows a feed's page count (never past
/// the page limit, never the same URL twice in a run) and keeps as many pages
/// of each source in flight as the fetch stage reads at once by queueing
/// pages ahead.
///
/// Thread-safety: every operation is safe from any thread; the sources and
/// limits are fixed at construction.
class PageScheduler {
 public:
  /// `max_pages` is the limit of sources without their own; `pages_ahead`
  /// the pages one source keeps in flight (the pages read at once).
  PageScheduler(const std::vector<source::SourceEntry>& sources,
                std::optional<std::int64_t> max_pages, std::int64_t pages_ahead);

  /// Queues the first page of every source that has a URL, in file order,
  /// of the sources whose kind is read in `round` of the run
  /// (process::KindDescriptor::run_round). A source in
  /// `resumed` starts at its resume point instead, its done pages never
  /// queued in this run, and with its changed records (the first page with
  /// the resume's window, paged to its end, past any page limit). Returns whether any page was
  /// queued.
  bool queue_first_pages(int round, const std::map<std::size_t, state::ResumePoint>& resumed = {})
      EXCLUDES(mutex_);

  /// The next page task, waiting at most `timeout`; nullopt when none came
  /// or the scheduler is closed.
  std::optional<source::CollectTask> take(std::chrono::milliseconds timeout);
  /// Marks a taken task as handled.
  void task_done();
  /// Blocks until every queued task, pages queued on the way included, is done.
  void wait_until_done();
  /// Wakes every waiting taker; from now on `take` gives nothing.
  void close();
  bool closed() const;
  /// Page tasks queued and not yet taken by a fetch.
  std::size_t pages_waiting() const { return queue_.waiting(); }

  const source::SourceEntry& source(std::size_t index) const { return sources_.at(index); }
  /// The URL a task's page is requested at: its hour window and page size
  /// applied (source::page_request_url).
  std::string request_url(const source::CollectTask& task) const;

  /// Queues the pages that follow the page just read at `requested_url`,
  /// from its page object (`page`, `pagecount`). Throws common::Failure when
  /// the page numbers cannot be compared; a failure while queueing is logged.
  void follow(const source::CollectTask& task, const std::string& requested_url,
              const common::Json& page_object) EXCLUDES(mutex_);

  /// How many pages were queued in this run so far.
  std::int64_t pages_known() const EXCLUDES(mutex_);
  /// How far paging went in this run: the sources it stopped at their page
  /// limit (pages beyond are left for a later run) and the page counts the
  /// feeds announced.
  state::RunPaging paging() const EXCLUDES(mutex_);

 private:
  /// Records a URL queued in this run; false when it was queued before.
  /// `ahead` marks a page queued before the page that precedes it was read.
  bool remember(const std::string& url, bool ahead) EXCLUDES(mutex_);
  bool remember(const common::TextDigest& url, bool ahead) EXCLUDES(mutex_);
  /// Whether the URL was queued ahead of its turn (and so is no repeat).
  bool queued_ahead(const common::TextDigest& url) const EXCLUDES(mutex_);
  /// Queues a resumed source's pages.
  void queue_resumed(std::size_t source, const state::ResumePoint& point);
  /// The last page a source's paging reaches in this run: a resumed source
  /// reads its page limit's worth beyond the pages done before.
  std::optional<std::int64_t> page_limit(std::size_t source) const EXCLUDES(mutex_);
  /// Queues a page that paging reached `after` the page of that task.
  void queue_page(const std::string& page_url, const common::Json& number, std::int64_t page_count,
                  const source::CollectTask& after);

  const std::vector<source::SourceEntry>& sources_;
  const std::optional<std::int64_t> max_pages_;
  const std::int64_t pages_ahead_;
  common::TaskQueue<source::CollectTask> queue_;
  mutable common::Mutex mutex_;
  // URL → whether it was queued ahead of its turn. A run may page through
  // many thousands of pages, and a resumed one remembers every done page:
  // each URL is kept as its digest, a fraction of the URL's memory.
  std::unordered_map<common::TextDigest, bool, common::TextDigestHash> queued_urls_
      GUARDED_BY(mutex_);
  std::map<std::size_t, std::int64_t> pages_done_before_ GUARDED_BY(mutex_);  // resumed sources
  state::RunPaging paging_ GUARDED_BY(mutex_);
};

}  // namespace run
