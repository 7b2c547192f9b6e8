/*
 * Hands out rising request numbers and keeps the highest one answered.
 */
#include "run/site_answers.h"

namespace run {

SiteAnswers::Ticket SiteAnswers::sending() { return next_.fetch_add(1, std::memory_order_acq_rel); }

void SiteAnswers::answered(Ticket ticket) {
  Ticket latest = latest_answered_.load(std::memory_order_acquire);
  // A failed exchange reloads `latest`, so 5 arriving after 7 ends the loop.
  while (latest < ticket &&
         !latest_answered_.compare_exchange_weak(latest, ticket, std::memory_order_acq_rel)) {
  }
}

bool SiteAnswers::answered_after(Ticket ticket) const {
  return latest_answered_.load(std::memory_order_acquire) > ticket;
}

}  // namespace run
