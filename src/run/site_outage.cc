/*
 * Turns the outcomes of posts into one shared verdict on the site: up, down or given up. Reported
 * failures raise a count until the site is marked down; the next caller to ask then probes while
 * the others block on `probe_mutex_`. That mutex is taken before `state_mutex_`, which is not held
 * while probing or sleeping, so outcomes can still be reported meanwhile.
 */
#include "run/site_outage.h"

#include <algorithm>
#include <string>

#include "common/logger.h"
#include "common/values.h"

namespace run {

namespace {

std::string seconds_text(double seconds) {
  return seconds == static_cast<double>(static_cast<long long>(seconds))
             ? std::to_string(static_cast<long long>(seconds))
             : common::real_text(seconds);
}

}  // namespace

SiteOutage::SiteOutage(double longest_wait, common::Clock& clock, std::function<bool()> probe,
                       int failures_to_pause, double probe_interval)
    : longest_wait_(longest_wait),
      clock_(clock),
      probe_(std::move(probe)),
      failures_to_pause_(failures_to_pause),
      probe_interval_(probe_interval) {}

void SiteOutage::settle() {
  clear_.store(failures_in_a_row_ == 0 && !failing_ && !down_ && !gave_up_,
               std::memory_order_release);
}

void SiteOutage::record_reachable() {
  if (clear_.load(std::memory_order_acquire)) return;
  common::MutexLock lock(state_mutex_);
  // `down_` is left alone: a late reply to an earlier post does not end a pause.
  failures_in_a_row_ = 0;
  failing_ = false;
  settle();
}

void SiteOutage::record_unreachable(double sent_at) {
  common::MutexLock lock(state_mutex_);
  // A longest wait of zero or less turns pausing off, as nothing is counted.
  if (longest_wait_ <= 0 || gave_up_) return;
  if (!failing_) {
    failing_ = true;
    failing_since_ = sent_at;
  }
  ++failures_in_a_row_;
  if (failures_in_a_row_ >= failures_to_pause_) down_ = true;
  // Failures slow enough (time-outs, a reply that drips) may outlast the
  // wait before there are enough of them to pause.
  if (clock_.now() - failing_since_ >= longest_wait_) give_up();
  settle();
}

void SiteOutage::give_up() {
  if (gave_up_) return;
  down_ = false;
  failures_in_a_row_ = 0;
  gave_up_ = true;
  common::log_warning("等待目标站点恢复超时(" + seconds_text(longest_wait_) +
                      " 秒)，继续导入的数据将直接失败");
}

bool SiteOutage::wait_until_reachable() {
  if (clear_.load(std::memory_order_acquire)) return true;
  {
    common::MutexLock lock(state_mutex_);
    if (gave_up_) return false;
    if (!down_) return true;
  }
  common::MutexLock probing(probe_mutex_);
  {
    // Another post may have waited meanwhile and settled it.
    common::MutexLock lock(state_mutex_);
    if (gave_up_) return false;
    if (!down_) return true;
  }
  common::log_info("目标站点连续 " + std::to_string(failures_to_pause_) +
                   " 次无法连接，暂停导入，等待站点恢复(最长 " + seconds_text(longest_wait_) +
                   " 秒)");
  double give_up_at = 0;
  {
    common::MutexLock lock(state_mutex_);
    // Failing since 1000 with a longest wait of 300 gives 1300, however late the probing starts.
    give_up_at = failing_since_ + longest_wait_;
  }
  bool answered = false;
  while (!(answered = probe_())) {
    double left = give_up_at - clock_.now();
    if (left <= 0) break;
    // With 2 seconds left and an interval of 5 it sleeps 2, then probes once more before giving
    // up.
    clock_.sleep(std::min(probe_interval_, left));
  }
  common::MutexLock lock(state_mutex_);
  if (answered) {
    // `failing_` is not reset here: while it is set, `clear_` stays false, so the next usable
    // reply takes the lock and clears it.
    down_ = false;
    failures_in_a_row_ = 0;
    settle();
    common::log_info("目标站点已恢复，继续导入");
    return true;
  }
  give_up();
  settle();
  return false;
}

}  // namespace run
