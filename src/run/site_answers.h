#pragma once

#include <atomic>
#include <cstdint>

namespace run {

/// The order of the requests sent to the receive API and the latest one the
/// site answered. A post sent without a usable reply may still wait in the
/// site's queue; once the site has answered a request sent after it, the
/// queue has moved past it and a copy of it can no longer meet the first
/// inside the site. Safe for several threads, without a lock.
class SiteAnswers {
 public:
  /// Numbers requests in the order they are sent: each call just before a
  /// request goes out returns a number above every earlier one.
  using Ticket = std::uint64_t;
  Ticket sending();

  /// The site gave a usable reply to the request numbered `ticket`.
  void answered(Ticket ticket);

  /// Whether the site answered a request sent after the one numbered `ticket`.
  bool answered_after(Ticket ticket) const;

 private:
  std::atomic<Ticket> next_{1};
  std::atomic<Ticket> latest_answered_{0};
};

}  // namespace run
