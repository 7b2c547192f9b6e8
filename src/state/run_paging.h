#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>

namespace state {

/// How far paging went in a run, per source (indexes in `collect_urls`), as
/// the end of the run tells the state.
struct RunPaging {
  /// Sources whose paging stopped at their page limit.
  std::set<std::size_t> capped{};
  /// The last page count each source's feed announced for its pages as
  /// configured (the changed records' window left out).
  std::map<std::size_t, std::int64_t> page_counts{};
};

}  // namespace state
