#pragma once

#include "common/json.h"
#include "config/settings.h"
#include "process/category_mapping.h"
#include "report/console.h"
#include "report/counters.h"
#include "run/record_sink.h"

namespace run {

/// The sink of a dry run: records go through every step of a run but the
/// post, and each is shown to the operator instead (one echoed line per
/// record, its source named), counted as a success with new, updated and
/// unchanged staying 0.
class DryRunSink : public RecordSink {
 public:
  DryRunSink(const config::Settings& settings, const process::CategoryMapping& category_mapping,
             report::Counters& counters, report::Console& console);

  void begin_run() override;
  void refused(const process::Verdict& verdict, const source::PageContext& page) override;
  void unprepared(const std::string& title, const std::string& failure,
                  const source::PageContext& page) override;
  bool take(process::Records& records, const source::PageContext& page) override;
  bool posts() const override { return false; }

 private:
  const config::Settings& settings_;
  const process::CategoryMapping& category_mapping_;
  report::Counters& counters_;
  report::Console& console_;
};

}  // namespace run
