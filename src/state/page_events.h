#pragma once

#include "source/collect_task.h"

namespace state {

/// Told when a page of the run has its end: every record on it has its
/// outcome (posted and counted, refused or failed), or the page gave no list.
/// A page dropped because the run stopped is never reported done.
///
/// Thread-safety: called from several workers at once.
class PageEvents {
 public:
  virtual ~PageEvents() = default;
  /// `delivered`: the page gave a list (false: the feed request or its
  /// decoding failed after its retries).
  virtual void page_done(const source::CollectTask& task, bool delivered) = 0;
};

}  // namespace state
