#include "run/counters.h"

#include "common/values.h"

namespace run {

using common::saturating_add;

namespace {

struct PageOfThread {
  std::size_t source = 0;
  std::string url;
};

thread_local std::optional<PageOfThread> page_of_thread;

void add_success_to(Totals& totals, std::int64_t inserted, std::int64_t updated,
                    std::int64_t unchanged) {
  totals.success = saturating_add(totals.success, 1);
  totals.inserted = saturating_add(totals.inserted, inserted);
  totals.updated = saturating_add(totals.updated, updated);
  totals.no_update = saturating_add(totals.no_update, unchanged);
}

}  // namespace

CurrentPage::CurrentPage(std::size_t source, std::string page_url) {
  page_of_thread = PageOfThread{source, std::move(page_url)};
}

CurrentPage::~CurrentPage() { page_of_thread.reset(); }

std::optional<std::size_t> CurrentPage::source() {
  if (!page_of_thread) return std::nullopt;
  return page_of_thread->source;
}

SourceFigures* Counters::current_source() {
  if (!page_of_thread) return nullptr;
  return &sources_[page_of_thread->source];
}

void Counters::add_collected(std::int64_t items,
                             const std::function<void(std::int64_t total)>& while_locked) {
  std::lock_guard<std::mutex> guard(mutex_);
  totals_.collected = saturating_add(totals_.collected, items);
  if (SourceFigures* source = current_source()) {
    source->totals.collected = saturating_add(source->totals.collected, items);
  }
  if (while_locked) while_locked(totals_.collected);
}

void Counters::add_filtered() {
  std::lock_guard<std::mutex> guard(mutex_);
  totals_.filtered = saturating_add(totals_.filtered, 1);
  if (SourceFigures* source = current_source()) {
    source->totals.filtered = saturating_add(source->totals.filtered, 1);
  }
}

void Counters::add_failed(const std::string& title, const std::string& reason) {
  std::lock_guard<std::mutex> guard(mutex_);
  totals_.failed = saturating_add(totals_.failed, 1);
  if (SourceFigures* source = current_source()) {
    source->totals.failed = saturating_add(source->totals.failed, 1);
  }
  if (failed_.kept.size() < FailedRecords::kKept) {
    FailedRecord record{title, std::nullopt, "", reason};
    if (page_of_thread) {
      record.source = page_of_thread->source;
      record.page_url = page_of_thread->url;
    }
    failed_.kept.push_back(std::move(record));
  } else {
    failed_.left_out = saturating_add(failed_.left_out, 1);
  }
}

void Counters::add_success(std::int64_t inserted, std::int64_t updated, std::int64_t unchanged) {
  std::lock_guard<std::mutex> guard(mutex_);
  add_success_to(totals_, inserted, updated, unchanged);
  if (SourceFigures* source = current_source()) {
    add_success_to(source->totals, inserted, updated, unchanged);
  }
}

void Counters::add_page(std::size_t source, bool delivered, double seconds) {
  std::lock_guard<std::mutex> guard(mutex_);
  SourceFigures& figures = sources_[source];
  figures.pages = saturating_add(figures.pages, 1);
  if (!delivered) figures.pages_failed = saturating_add(figures.pages_failed, 1);
  figures.seconds += seconds;
}

Totals Counters::snapshot() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return totals_;
}

std::map<std::size_t, SourceFigures> Counters::sources() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return sources_;
}

FailedRecords Counters::failed_records() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return failed_;
}

}  // namespace run
