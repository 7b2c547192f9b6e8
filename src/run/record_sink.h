#pragma once

#include <string>

#include "common/json.h"
#include "process/item_validation.h"
#include "process/record.h"
#include "source/page_context.h"

namespace run {

/// Where the records of a run go once validated and prepared: the import
/// posts them, the dry run shows them. A run chooses its sink once at start;
/// the worker hands every page's outcome to it and never asks which it is.
/// Validation refusals and preparation failures are counted by the worker
/// before they reach the sink.
///
/// Thread-safety: every operation is called from several workers at once.
class RecordSink {
 public:
  virtual ~RecordSink() = default;

  /// At the start of the run, before the first page.
  virtual void begin_run() = 0;
  /// A record validation refused.
  virtual void refused(const process::Verdict& verdict, const source::PageContext& page) = 0;
  /// A record that could not be prepared, with why.
  virtual void unprepared(const std::string& title, const std::string& failure,
                          const source::PageContext& page) = 0;
  /// The prepared records of one page, which it may use up; each is counted
  /// once, a success or a failure. False when the run stopped before some of them were posted
  /// (those have no outcome and are not counted collected) or before the site answered some
  /// (counted failed): the page is not done, and the next run reads it again.
  virtual bool take(process::Records& records, const source::PageContext& page) = 0;
  /// Whether the records reached the site (false: nothing was posted).
  virtual bool posts() const = 0;
};

}  // namespace run
