// The dry run: records go through every step of a run but the post, and
// each is shown to the operator instead.
#include "cms/item_form.h"
#include "common/failure.h"
#include "common/logger.h"
#include "common/values.h"
#include "run/collector.h"
#include "run/dry_run.h"

namespace run {

using common::Json;

void MacCmsCollector::print_dry_run_line(const std::string& line) {
  if (options_.echo_replies) print_line(line + source_naming());
}

void MacCmsCollector::show_refusal(const process::Verdict& verdict) {
  print_dry_run_line(refusal_line(verdict));
}

void MacCmsCollector::show_dry_run(const Json& records) {
  for (std::size_t index = 0; index < records.size(); ++index) {
    const Json& record = records[index];
    std::string title = common::text_form(cms::posted_title(record, index + 1));
    try {
      DryRunRecord shown = describe_record(record, settings_.type_ids, category_mapping_,
                                           settings_.preparation.name_mapping);
      counters_.add_success(0, 0, 0);
      print_dry_run_line(dry_run_line(shown));
    } catch (const std::exception& failure) {
      // Where the import would have failed the record.
      common::log_error("第 " + std::to_string(index + 1) +
                        " 条数据试运行异常: " + common::describe(failure) + record_naming(title));
      counters_.add_failed(title, "试运行异常: " + common::describe(failure));
      print_dry_run_line(dry_run_failure_line(title, common::describe(failure)));
    }
    show_progress();
  }
}

}  // namespace run
