#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "common/json.h"

namespace run {

/// One feed page to collect. The run loop queues the first page of every
/// source; pagination queues the pages that follow.
struct CollectTask {
  std::string url;
  std::string type = "collect";   // the only type there is; others are skipped with a warning
  common::Json remark = nullptr;  // the source's remark (text), or null
  common::Json hours = 0;         // the source's hour window, as configured
  /// Index of its entry in `collect_urls`, for the per-source report; the
  /// pages that follow carry their first page's.
  std::optional<std::size_t> source = std::nullopt;
};

}  // namespace run
