#pragma once

#include "common/json.h"
#include "process/category_mapping.h"
#include "run/console.h"
#include "run/counters.h"
#include "run/record_sink.h"
#include "run/settings.h"

namespace run {

/// The sink of a dry run: records go through every step of a run but the
/// post, and each is shown to the operator instead (one echoed line per
/// record, its source named), counted as a success with new, updated and
/// unchanged staying 0.
class DryRunSink : public RecordSink {
 public:
  DryRunSink(const Settings& settings, const process::CategoryMapping& category_mapping,
             Counters& counters, Console& console);

  void begin_run() override;
  void refused(const process::Verdict& verdict, const PageContext& page) override;
  void unprepared(const std::string& title, const std::string& failure,
                  const PageContext& page) override;
  bool take(common::Json& records, const PageContext& page) override;
  void end_run() override;
  bool posts() const override { return false; }

 private:
  const Settings& settings_;
  const process::CategoryMapping& category_mapping_;
  Counters& counters_;
  Console& console_;
};

}  // namespace run
