#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace state {

/// Where a source left unfinished by the last run starts again.
struct ResumePoint {
  /// The first page not done, followed by paging from there; 0 when the last
  /// run reached every page and only failed pages are left.
  std::int64_t first_page = 0;
  std::int64_t done_through = 0;             // pages up to here are not read again
  std::vector<std::int64_t> failed_pages{};  // read again, each on its own
  /// The hour window (`h=`) of the records changed since the start of the
  /// run that left the source unfinished, read from the first page and
  /// paged to the end; empty when that start is unknown.
  std::string changed_window{};
};

}  // namespace state
