#include "run/counters.h"

#include "common/values.h"

namespace run {

using common::saturating_add;

void Counters::add_collected(std::int64_t items,
                             const std::function<void(std::int64_t total)>& while_locked) {
  std::lock_guard<std::mutex> guard(mutex_);
  totals_.collected = saturating_add(totals_.collected, items);
  if (while_locked) while_locked(totals_.collected);
}

void Counters::add_filtered() {
  std::lock_guard<std::mutex> guard(mutex_);
  totals_.filtered = saturating_add(totals_.filtered, 1);
}

void Counters::add_failed() {
  std::lock_guard<std::mutex> guard(mutex_);
  totals_.failed = saturating_add(totals_.failed, 1);
}

void Counters::add_success(std::int64_t inserted, std::int64_t updated, std::int64_t unchanged) {
  std::lock_guard<std::mutex> guard(mutex_);
  totals_.success = saturating_add(totals_.success, 1);
  totals_.inserted = saturating_add(totals_.inserted, inserted);
  totals_.updated = saturating_add(totals_.updated, updated);
  totals_.no_update = saturating_add(totals_.no_update, unchanged);
}

Totals Counters::snapshot() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return totals_;
}

}  // namespace run
