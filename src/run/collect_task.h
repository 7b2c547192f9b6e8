#pragma once

#include <cstddef>
#include <string>

namespace run {

/// One feed page to collect: its URL (before the hour window) and the index
/// of its source entry in `collect_urls`, whose settings every page of the
/// source takes.
struct CollectTask {
  std::string url;
  std::size_t source = 0;
};

}  // namespace run
