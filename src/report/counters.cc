/*
 * Adds up the outcomes of records and pages, once for the whole run and once per source, under a
 * single mutex. Each record outcome goes through the same helper for both sums, so they cannot
 * drift apart. Page counts exist per source only, and they also supply the request times from
 * which a source's duration is worked out. Readers receive copies, which later counting does not
 * change.
 */
#include "report/counters.h"

#include "common/values.h"

namespace report {

using common::saturating_add;

namespace {

void add_filtered_to(Totals& totals) {
  totals.collected = saturating_add(totals.collected, 1);
  totals.filtered = saturating_add(totals.filtered, 1);
}

void add_success_to(Totals& totals, std::int64_t inserted, std::int64_t updated,
                    std::int64_t unchanged, bool resent) {
  totals.collected = saturating_add(totals.collected, 1);
  totals.success = saturating_add(totals.success, 1);
  totals.inserted = saturating_add(totals.inserted, inserted);
  totals.updated = saturating_add(totals.updated, updated);
  totals.no_update = saturating_add(totals.no_update, unchanged);
  if (resent) totals.resent = saturating_add(totals.resent, 1);
}

void add_failed_to(Totals& totals, bool unconfirmed) {
  totals.collected = saturating_add(totals.collected, 1);
  totals.failed = saturating_add(totals.failed, 1);
  if (unconfirmed) totals.unconfirmed = saturating_add(totals.unconfirmed, 1);
}

}  // namespace

// Creates the source's entry on first use and moves the end of its duration to the present. Until
// a page of the source has been counted there is no start time, and the seconds stay 0.
SourceFigures& Counters::touched(std::size_t source) {
  SourceFigures& figures = sources_[source];
  auto first = first_requests_.find(source);
  if (first != first_requests_.end()) figures.seconds = clock_.now() - first->second;
  return figures;
}

void Counters::add_read(std::int64_t items,
                        const std::function<void(std::int64_t read)>& while_locked) {
  common::MutexLock lock(mutex_);
  read_ = saturating_add(read_, items);
  // Runs under the lock, so other counting calls wait until it returns.
  if (while_locked) while_locked(read_);
}

void Counters::add_filtered(const source::PageContext& page) {
  common::MutexLock lock(mutex_);
  add_filtered_to(totals_);
  add_filtered_to(touched(page.source).totals);
}

void Counters::add_failed(const source::PageContext& page, const std::string& title,
                          const std::string& reason, bool unconfirmed) {
  common::MutexLock lock(mutex_);
  add_failed_to(totals_, unconfirmed);
  add_failed_to(touched(page.source).totals, unconfirmed);
  if (failed_.kept.size() < FailedRecords::kKept) {
    failed_.kept.push_back(FailedRecord{title, page.source, page.url, reason});
  } else {
    failed_.left_out = saturating_add(failed_.left_out, 1);
  }
  // This list has its own limit, apart from the one above: an unconfirmed failure that comes as
  // number 1001 is left out there but can still be listed here.
  if (unconfirmed && failed_.unconfirmed.size() < FailedRecords::kKept) {
    failed_.unconfirmed.push_back(FailedRecord{title, page.source, page.url, ""});
  }
}

void Counters::add_success(const source::PageContext& page, std::int64_t inserted,
                           std::int64_t updated, std::int64_t unchanged, bool resent) {
  common::MutexLock lock(mutex_);
  add_success_to(totals_, inserted, updated, unchanged, resent);
  add_success_to(touched(page.source).totals, inserted, updated, unchanged, resent);
}

void Counters::add_page(std::size_t source, bool delivered, double requested) {
  common::MutexLock lock(mutex_);
  SourceFigures& figures = one_more_page(source, requested);
  if (!delivered) figures.pages_failed = saturating_add(figures.pages_failed, 1);
}

void Counters::add_empty_page(std::size_t source, double requested) {
  common::MutexLock lock(mutex_);
  SourceFigures& figures = one_more_page(source, requested);
  figures.pages_empty = saturating_add(figures.pages_empty, 1);
}

SourceFigures& Counters::one_more_page(std::size_t source, double requested) {
  auto [first, added] = first_requests_.emplace(source, requested);
  // Pages may be counted in another order than they were requested, so the earliest time wins.
  // With requests at 12 and then 10, counted at 15, the duration is 5 seconds. This must come
  // before the call below, which reads the stored time.
  if (!added && requested < first->second) first->second = requested;
  SourceFigures& figures = touched(source);
  figures.pages = saturating_add(figures.pages, 1);
  return figures;
}

Totals Counters::snapshot() const {
  common::MutexLock lock(mutex_);
  return totals_;
}

std::map<std::size_t, SourceFigures> Counters::sources() const {
  common::MutexLock lock(mutex_);
  return sources_;
}

CountedRun Counters::counted() const {
  common::MutexLock lock(mutex_);
  // One lock covers the three copies; separate calls to the other readers could let an outcome in
  // between, and the sums would then disagree.
  return CountedRun{totals_, sources_, failed_};
}

}  // namespace report
