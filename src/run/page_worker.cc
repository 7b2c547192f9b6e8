#include "run/page_worker.h"

#include <chrono>
#include <optional>
#include <vector>

#include "common/failure.h"
#include "common/logger.h"
#include "common/values.h"
#include "process/item_preparation.h"
#include "process/item_validation.h"
#include "report/report.h"

namespace run {

using common::Json;

PageWorker::PageWorker(const config::Settings& settings, PageParts parts)
    : settings_(settings), parts_(parts) {}

namespace {

// A worker left without a page this long asks for another fetch, and again
// after each such wait, so that against slow pages the fetches grow to what
// the posting needs within a fraction of a second. A page that comes sooner
// asks for none: against a fast site the fetches running keep up, and each
// fetch thread costs memory.
constexpr std::chrono::milliseconds kLongestWaitBeforeAnotherFetch{50};

}  // namespace

void PageWorker::work(PageBuffer& buffer, FetchPool& fetch_pool) {
  while (!parts_.scheduler.closed()) {
    std::optional<FetchedPage> fetched = buffer.take(kLongestWaitBeforeAnotherFetch);
    if (!fetched) {
      fetch_pool.posting_waits();
      continue;
    }
    if (!parts_.stop.stopped()) {
      try {
        post(*fetched);
      } catch (const std::exception& failure) {
        common::log_error("处理任务异常: " + common::describe(failure));
        if (common::debug_enabled()) common::log_debug(common::stack_trace(failure));
      }
    }
    // A page taken after the run stopped is dropped: its task only ends.
    try {
      parts_.scheduler.task_done();
    } catch (const std::exception& failure) {
      common::log_error("工作线程异常: " + common::describe(failure));
      if (common::debug_enabled()) common::log_debug(common::stack_trace(failure));
    }
  }
}

void PageWorker::post(FetchedPage& fetched) {
  PageEnd end = PageEnd::kNoList;
  try {
    end = collect(fetched);
  } catch (...) {
    parts_.counters.add_page(fetched.task.source, false, fetched.requested);
    throw;
  }
  bool delivered = end != PageEnd::kNoList;
  if (end == PageEnd::kEmptyList) {
    parts_.counters.add_empty_page(fetched.task.source, fetched.requested);
  } else {
    parts_.counters.add_page(fetched.task.source, delivered, fetched.requested);
  }
  parts_.console.tick_progress();
  // A page whose records the stopped run left unposted is not done: the
  // next run reads it again.
  if (parts_.events && end != PageEnd::kCut) parts_.events->page_done(fetched.task, delivered);
}

bool PageWorker::prepare_before_validation(process::Records& records,
                                           const source::PageContext& page,
                                           Unprepared& unprepared) {
  try {
    prepare(records, page, unprepared);
    return true;
  } catch (const std::exception& failure) {
    common::log_error("采集数据异常: " + common::describe(failure));
    common::log_debug(common::stack_trace(failure));
    unprepared.clear();
    return false;
  }
}

PageWorker::PageEnd PageWorker::collect(FetchedPage& fetched) {
  // Checking and preparing the page waits for nothing: its lines leave
  // together, before the sink, which may wait (posts, pauses).
  std::optional<common::LogBatch> batch(std::in_place);
  const source::PageContext& page = fetched.page;
  const source::SourceEntry& entry = parts_.scheduler.source(page.source);
  Unprepared unprepared;
  process::Records& items = fetched.records;
  if (fetched.listed && items.empty()) return PageEnd::kEmptyList;
  if (entry.remark && !items.empty() && !prepare_before_validation(items, page, unprepared)) {
    items.clear();
  }
  if (items.empty()) {
    common::log_warning("从 " + report::masked_url(page.url) + " 没有采集到有效数据");
    return PageEnd::kNoList;
  }

  std::size_t item_count = items.size();
  parts_.counters.add_read(static_cast<std::int64_t>(item_count), [item_count](std::int64_t read) {
    if (item_count >= 10) common::log_info("当前已采集 " + std::to_string(read) + " 条数据");
  });

  config::RecordRules rules = config::record_rules(settings_, parts_.category_mapping, page.source);
  process::Records valid;
  valid.reserve(item_count);
  Unprepared valid_unprepared;  // by index in `valid`
  std::size_t filtered_count = 0;
  for (std::size_t index = 0; index < items.size(); ++index) {
    process::Record& item = items[index];
    process::Verdict verdict = process::judge_item(item, rules.validation);
    if (verdict.passed) {
      if (auto failed = unprepared.find(index); failed != unprepared.end()) {
        valid_unprepared.emplace(valid.size(), failed->second);
      }
      valid.push_back(std::move(item));
    } else {
      ++filtered_count;
      parts_.counters.add_filtered(page);
      parts_.sink.refused(verdict, page);
    }
  }

  if (valid.empty()) {
    common::log_warning("采集到的 " + std::to_string(item_count) + " 条数据全部验证未通过");
    return PageEnd::kDone;
  }
  common::log_info("数据验证: 通过 " + std::to_string(valid.size()) + "/" +
                   std::to_string(item_count) + " 条，过滤 " + std::to_string(filtered_count) +
                   " 条");
  if (entry.remark) {
    for (const auto& [index, failure] : valid_unprepared) {
      report_unprepared(valid[index], index, failure, page);
    }
  } else {
    prepare(valid, page, valid_unprepared);
  }
  // A record that cannot be prepared is one failure of its own; the rest of
  // the page goes on to the sink.
  for (auto it = valid_unprepared.rbegin(); it != valid_unprepared.rend(); ++it) {
    valid.erase(valid.begin() + static_cast<std::ptrdiff_t>(it->first));
  }
  if (valid.empty()) return PageEnd::kDone;
  batch.reset();
  return parts_.sink.take(valid, page) ? PageEnd::kDone : PageEnd::kCut;
}

// Preparation failures of a page read with a remark are reported once the
// page is validated, so that refused records are not counted twice.
void PageWorker::prepare(process::Records& records, const source::PageContext& page,
                         Unprepared& unprepared) {
  const source::SourceEntry& entry = parts_.scheduler.source(page.source);
  const bool report_now = !entry.remark;
  config::RecordRules rules = config::record_rules(settings_, parts_.category_mapping, page.source);
  process::process_collected_data(
      records, entry.remark ? Json(*entry.remark) : Json(), rules.preparation,
      rules.category_mapping, [&](std::size_t index, const std::exception& failure) {
        unprepared.emplace(index, common::describe(failure));
        if (report_now) report_unprepared(records[index], index, common::describe(failure), page);
      });
}

void PageWorker::report_unprepared(const process::Record& record, std::size_t index,
                                   const std::string& failure, const source::PageContext& page) {
  std::string title =
      common::text_form(common::first_set(record.fields(), record.kind().name_field, "title"));
  common::log_error("第 " + std::to_string(index + 1) + " 条数据处理异常: " + failure + " - 《" +
                    title + "》" + page.source_naming);
  parts_.counters.add_failed(page, title, failure);
  parts_.sink.unprepared(title, failure, page);
}

}  // namespace run
