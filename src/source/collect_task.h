#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace source {

/// One feed page to collect: its URL (before the hour window), the index of
/// its source entry in `collect_urls`, whose settings every page of the
/// source takes, and its page number when paging gave one.
struct CollectTask {
  std::string url;
  std::size_t source = 0;
  /// 0 for a source's first page as configured, whose number the feed tells.
  std::int64_t page = 0;
  /// A page of the records changed since an interrupted run began, read by
  /// a resume from the first page with its own hour window (in `url`).
  bool since_break = false;
};

}  // namespace source
