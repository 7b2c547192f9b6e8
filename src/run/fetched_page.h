#pragma once

#include "process/record.h"
#include "source/collect_task.h"
#include "source/page_context.h"

namespace run {

/// A feed page read and decoded, on its way from the fetch stage to a
/// posting worker.
struct FetchedPage {
  source::CollectTask task;
  source::PageContext page;
  /// The page's records; none when the page gave none.
  process::Records records = {};
  /// The page gave a list, though maybe an empty one; false when it could
  /// not be read or held no list.
  bool listed = false;
  double requested = 0;  // clock time its request began
};

}  // namespace run
