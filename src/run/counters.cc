/*
 * Keeps each record count twice, once for the run and once for the source of its page, and changes
 * both under one lock so that they agree whenever the lock is free. Page counts and times exist
 * per source only. The readers return copies; snapshot and sources lock separately, so figures
 * taken by two calls may differ by what other threads added in between.
 */
#include "run/counters.h"

#include "common/values.h"

namespace run {

using common::saturating_add;

namespace {

// One accepted record is one success whatever its reply states: counts of 0, 1 and 0 add 1 to
// success and 1 to updated.
void add_success_to(Totals& totals, std::int64_t inserted, std::int64_t updated,
                    std::int64_t unchanged) {
  totals.success = saturating_add(totals.success, 1);
  totals.inserted = saturating_add(totals.inserted, inserted);
  totals.updated = saturating_add(totals.updated, updated);
  totals.no_update = saturating_add(totals.no_update, unchanged);
}

}  // namespace

void Counters::add_collected(const PageContext& page, std::int64_t items,
                             const std::function<void(std::int64_t total)>& while_locked) {
  common::MutexLock lock(mutex_);
  totals_.collected = saturating_add(totals_.collected, items);
  SourceFigures& source = sources_[page.source];
  source.totals.collected = saturating_add(source.totals.collected, items);
  // The callback must not call back into this object, as mutex_ is still held.
  if (while_locked) while_locked(totals_.collected);
}

void Counters::add_filtered(const PageContext& page) {
  common::MutexLock lock(mutex_);
  totals_.filtered = saturating_add(totals_.filtered, 1);
  SourceFigures& source = sources_[page.source];
  source.totals.filtered = saturating_add(source.totals.filtered, 1);
}

void Counters::add_failed(const PageContext& page, const std::string& title,
                          const std::string& reason) {
  common::MutexLock lock(mutex_);
  totals_.failed = saturating_add(totals_.failed, 1);
  SourceFigures& source = sources_[page.source];
  source.totals.failed = saturating_add(source.totals.failed, 1);
  // With kKept at 1000, the 1001st failure keeps no details and sets left_out to 1.
  if (failed_.kept.size() < FailedRecords::kKept) {
    failed_.kept.push_back(FailedRecord{title, page.source, page.url, reason});
  } else {
    failed_.left_out = saturating_add(failed_.left_out, 1);
  }
}

void Counters::add_success(const PageContext& page, std::int64_t inserted, std::int64_t updated,
                           std::int64_t unchanged) {
  common::MutexLock lock(mutex_);
  add_success_to(totals_, inserted, updated, unchanged);
  add_success_to(sources_[page.source].totals, inserted, updated, unchanged);
}

void Counters::add_page(std::size_t source, bool delivered, double seconds) {
  common::MutexLock lock(mutex_);
  // Indexing creates a zeroed entry at a source's first page.
  SourceFigures& figures = sources_[source];
  figures.pages = saturating_add(figures.pages, 1);
  if (!delivered) figures.pages_failed = saturating_add(figures.pages_failed, 1);
  figures.seconds += seconds;
}

Totals Counters::snapshot() const {
  common::MutexLock lock(mutex_);
  return totals_;
}

std::map<std::size_t, SourceFigures> Counters::sources() const {
  common::MutexLock lock(mutex_);
  return sources_;
}

FailedRecords Counters::failed_records() const {
  common::MutexLock lock(mutex_);
  return failed_;
}

}  // namespace run
