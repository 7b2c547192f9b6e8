/*
 * Stands in for the importer when nothing may be posted: it describes each record as the import
 * would send it, echoes that line and counts the outcome. The console and counters are held by
 * reference and must outlive the sink. Refused and unprepared records are only echoed here,
 * without touching the counters, whereas take counts what it is given.
 */
#include "run/dry_run_sink.h"

#include "cms/dry_run.h"
#include "cms/item_form.h"
#include "common/failure.h"
#include "common/logger.h"
#include "common/values.h"

namespace run {

using common::Json;

DryRunSink::DryRunSink(const config::Settings& settings,
                       const process::CategoryMapping& category_mapping, report::Counters& counters,
                       report::Console& console)
    : settings_(settings),
      category_mapping_(category_mapping),
      counters_(counters),
      console_(console) {}

void DryRunSink::begin_run() { common::log_info("试运行: 不会向站点提交任何数据"); }

void DryRunSink::refused(const process::Verdict& verdict, const source::PageContext& page) {
  console_.echo(cms::refusal_line(verdict) + page.source_naming);
}

void DryRunSink::unprepared(const std::string& title, const std::string& failure,
                            const source::PageContext& page) {
  console_.echo(cms::dry_run_failure_line(title, failure) + page.source_naming);
}

bool DryRunSink::take(process::Records& records, const source::PageContext& page) {
  for (std::size_t index = 0; index < records.size(); ++index) {
    const process::Record& record = records[index];
    std::string title = common::text_form(record.posted_title(index + 1));
    try {
      // Looked up inside the try, so rules that cannot be built fail this record and the loop goes
      // on to the next.
      config::RecordRules rules = config::record_rules(settings_, category_mapping_, page.source);
      cms::DryRunRecord shown = cms::describe_record(record, rules.type_ids, rules.category_mapping,
                                                     rules.preparation.name_mapping);
      // Counted only after describe_record has returned, so a record that cannot be described is
      // not a success.
      counters_.add_success(page, 0, 0, 0);
      console_.echo(cms::dry_run_line(shown) + page.source_naming);
    } catch (const std::exception& failure) {
      // Where the import would have failed the record.
      common::log_error("第 " + std::to_string(index + 1) + " 条数据试运行异常: " +
                        common::describe(failure) + " - 《" + title + "》" + page.source_naming);
      counters_.add_failed(page, title, "试运行异常: " + common::describe(failure));
      console_.echo(cms::dry_run_failure_line(title, common::describe(failure)) +
                    page.source_naming);
    }
    console_.tick_progress();
  }
  // Failed records have their outcome too, so the page is reported as whole.
  return true;
}

}  // namespace run
