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
};

}  // namespace source
