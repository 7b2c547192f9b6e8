#pragma once

#include <cstdint>
#include <vector>

namespace state {

/// Where a source left unfinished by the last run starts again.
struct ResumePoint {
  /// The first page not done, followed by paging from there; 0 when the last
  /// run reached every page and only failed pages are left.
  std::int64_t first_page = 0;
  std::int64_t done_through = 0;             // pages up to here are not read again
  std::vector<std::int64_t> failed_pages{};  // read again, each on its own
};

}  // namespace state
