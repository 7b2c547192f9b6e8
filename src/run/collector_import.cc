// Posting the prepared records of one page to the site's receive API and
// counting what the site answered.
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "cms/form_encoding.h"
#include "cms/item_form.h"
#include "cms/receive_client.h"
#include "cms/reply.h"
#include "cms/secrets.h"
#include "cms/type_id.h"
#include "common/failure.h"
#include "common/logger.h"
#include "common/values.h"
#include "run/collector.h"
#include "run/post_retry.h"
#include "run/report.h"

namespace run {

using common::Json;

namespace {

// Positions count from 1 here, as the callers pass index + 1.
std::string item_words(std::size_t position) {
  return "第 " + std::to_string(position) + " 条数据";
}

// The reply's own error line says best why the record failed.
std::string failure_reason(const cms::ReplyOutcome& outcome) {
  // The first error-level line wins. Without one the reply's echo serves as the reason, and
  // without an echo the reason is empty text.
  for (const auto& line : outcome.log) {
    if (line.level == common::Level::kError) return line.message;
  }
  return outcome.echo.value_or("");
}

}  // namespace

// Failure lines name the record and its source: positions repeat on every
// page, and titles repeat across sources.
std::string MacCmsCollector::source_naming() const {
  // The result is empty when no source is set for the current page or its index lies outside the
  // configured list, so callers can append it without a check. A source with no remark is named by
  // its URL, which passes through masked_url and then the secret mask before it can reach a log.
  std::optional<std::size_t> index = CurrentPage::source();
  if (!index || *index >= settings_.sources.size()) return "";
  const SourceEntry& entry = settings_.sources[*index];
  std::string name = common::is_set(entry.remark)
                         ? common::text_form(entry.remark)
                         : (*secret_mask_)(masked_url(common::text_form(entry.url)));
  return " [来源: " + name + "]";
}

// The title is written as given. Callers whose line may carry secrets mask the finished line, this
// suffix included.
std::string MacCmsCollector::record_naming(const std::string& title) const {
  return " - 《" + title + "》" + source_naming();
}

// The pause after a replied item. The reply is already counted, so a pause
// that cannot be taken is reported and skipped rather than failing the item.
void MacCmsCollector::pause_after_reply(std::size_t position, const std::string& title_text) {
  // Nothing derived from std::exception may leave this method: import_item has already counted the
  // record, and import_to_maccms would count it a second time as failed.
  try {
    pause_between_requests();
  } catch (const std::exception& failure) {
    common::log_error(item_words(position) + "导入后的暂停无法进行: " + common::describe(failure) +
                      record_naming(title_text));
  }
}

// Posts one record and repeats the post while retry_cause names a cause and retries remain. With
// retries = 2 there are at most three posts: retry 0 and 1 each end in a sleep, and retry 2
// returns whatever came back. The caller gets the last response, failed or not, and judges it
// itself.
net::Response MacCmsCollector::post_record(const cms::ReceivePost& post,
                                           const std::string& title_text) {
  net::Response response;
  for (int retry = 0;; ++retry) {
    // This is asked before each post, the first included. The first post is made even when the
    // answer is false, so a returned response always stems from a real attempt. On a later pass a
    // false answer hands back the response of the previous post.
    bool site_may_answer = site_outage_->wait_until_reachable();
    // After a wait for the site that ran out, posts fail as they come.
    if (retry > 0 && !site_may_answer) return response;
    response = cms::send_post(*options_.transport, post);
    // The outcome is recorded before the retry decision, so that the next wait_until_reachable,
    // for this record or another one, already takes it into account.
    if (site_unreachable(response)) {
      site_outage_->record_unreachable();
    } else {
      site_outage_->record_reachable();
    }
    std::optional<std::string> cause = retry_cause(response);
    if (!cause || retry >= retry_policy_.retries || !site_may_answer) return response;
    // The loop counts from 0 while retry_wait and the log line count from 1, so the pause after
    // the first post is that of retry 1.
    double wait = retry_wait(retry_policy_, retry + 1, response, options_.clock->now());
    common::log_warning((*secret_mask_)("《" + title_text + "》导入请求第 " +
                                        std::to_string(retry + 1) + " 次失败: " + *cause + "，" +
                                        common::real_text(wait) + " 秒后重试" + source_naming()));
    options_.clock->sleep(wait);
  }
}

// Each record is counted once. Either this method adds it to the counters and returns, or it
// throws before counting and import_to_maccms adds the failure. A new step that can throw must
// therefore stay ahead of the add_success and add_failed calls.
MacCmsCollector::ItemEnd MacCmsCollector::import_item(Json& item, std::size_t position,
                                                      std::size_t count,
                                                      const std::string& title_text) {
  const cms::SecretMask& mask = *secret_mask_;
  Json title = cms::posted_title(item, position);
  if (!item.is_object()) {
    throw common::Failure(common::FailureKind::kForm,
                          "数据项不是对象，而是" + common::kind_words(item));
  }

  common::log_info("导入数据前检查分类ID: 《" + title_text +
                   "》, 原始ID: " + common::text_form(common::member_or(item, "type_id", Json(0))));
  // Remapping has to come before final_type_id, which reads the id from the same item. The lines
  // around it log the id before and after, so a wrong category can be traced.
  if (auto remapped = cms::remap_type_id(item, settings_.type_ids, category_mapping_)) {
    common::log_info(*remapped);
  }
  // An id that is no integer does not fail the record: it is posted with type id 0, and the
  // warning names the record.
  auto type_id = cms::final_type_id(item);
  if (!type_id) {
    common::log_warning("最终type_id无法转换为整数: " + common::text_form(item.at("type_id")) +
                        ", 使用默认值0" + record_naming(title_text));
  }
  Json type_name = common::member_or(item, "type_name", Json(""));
  common::log_info("最终使用的分类ID: 《" + title_text +
                   "》, ID: " + std::to_string(type_id.value_or(0)) +
                   ", 分类名称: " + common::text_form(type_name));

  cms::Form form =
      cms::build_form(item, title, settings_.api_key, type_id.value_or(0), settings_.extra_fields);
  if (common::debug_enabled()) {
    common::log_debug("正在导入第 " + std::to_string(position) + "/" + std::to_string(count) +
                      " 条数据: 《" + title_text +
                      "》, 分类ID: " + std::to_string(type_id.value_or(0)) +
                      ", 分类名称: " + cms::form_text(type_name));
  }

  cms::ReceivePost post;
  post.endpoint = cms::receive_endpoint(settings_.maccms_url);
  post.body = cms::encode_form(form, settings_.form_double_encode);
  post.user_agent = _get_random_ua();
  post.timeout = settings_.request_timeout.get();
  // When the pool has no proxy to give, the field becomes empty text and the post goes on instead
  // of failing.
  if (settings_.posts_through_proxy) post.proxy = proxy_pool_->get_proxy().value_or("");
  net::Response response;
  {
    // The pass is held for the whole of post_record, retries and their waits included, and ends
    // with this block. Classifying the reply and pausing happen after it, so they do not hold up
    // the gate.
    TitleGate::Pass pass(title_gate_, cms::form_text(title));
    response = post_record(post, title_text);
  }
  // No reply arrived, so there is nothing to classify. The record counts as failed and the pause
  // is skipped, since that follows replied items only.
  if (response.failed()) {
    common::log_error(mask(item_words(position) + "导入请求异常: " + response.error->message +
                           record_naming(title_text)));
    counters_.add_failed(title_text, mask("导入请求异常: " + response.error->message));
    return ItemEnd::kFailure;
  }

  cms::ReplyOutcome outcome =
      cms::classify_reply(response.status, response.text(), title_text, position);
  for (const auto& line : outcome.log) {
    // The level is tested first to spare the masking of lines that the logger would drop.
    if (common::Logger::instance().enabled(line.level)) {
      // The reply's lines name the title already; a failure names the source too.
      bool failure = line.level >= common::Level::kWarning;
      common::Logger::instance().write(line.level,
                                       mask(line.message + (failure ? source_naming() : "")));
    }
  }
  // Log lines and echo go out before the outcome is acted on, so a malformed reply still leaves
  // its details in the log before the throw below.
  if (outcome.echo && options_.echo_replies) print_line(mask(*outcome.echo));
  switch (outcome.kind) {
    // The throw leaves the counting to the handler in import_to_maccms and also skips the pause.
    case cms::ReplyOutcome::Kind::kMalformed:
      throw common::Failure(common::FailureKind::kForm, outcome.problem);
    case cms::ReplyOutcome::Kind::kSuccess:
      counters_.add_success(outcome.inserted, outcome.updated, outcome.unchanged);
      break;
    case cms::ReplyOutcome::Kind::kFailure:
      counters_.add_failed(title_text, mask(failure_reason(outcome)));
      break;
  }
  pause_after_reply(position, title_text);
  return outcome.kind == cms::ReplyOutcome::Kind::kSuccess ? ItemEnd::kSuccess : ItemEnd::kFailure;
}

void MacCmsCollector::import_to_maccms(Json& data_list) {
  if (!data_list.is_array() || data_list.empty()) {
    common::log_warning("没有可导入的数据");
    return;
  }
  const std::size_t count = data_list.size();
  common::log_info("开始导入 " + std::to_string(count) + " 条数据到苹果CMS");
  if (settings_.maccms_url.empty()) {
    // Without a target no record of the page can be posted: each is one
    // failure, so the report still adds up.
    common::log_error("苹果CMS URL未配置");
    for (std::size_t i = 0; i < count; ++i) {
      counters_.add_failed(common::text_form(cms::posted_title(data_list[i], i + 1)),
                           "苹果CMS URL未配置");
    }
    return;
  }

  std::int64_t success_count = 0;
  std::int64_t fail_count = 0;
  for (std::size_t index = 0; index < count; ++index) {
    std::size_t position = index + 1;
    std::string title_text = common::text_form(cms::posted_title(data_list[index], position));
    // This starts as a failure so that a record whose import throws is tallied as one without
    // further code in the handler.
    ItemEnd end = ItemEnd::kFailure;
    try {
      end = import_item(data_list[index], position, count, title_text);
    } catch (const std::exception& failure) {
      // Exception text may quote the post, so both the log line and the stored reason are masked.
      const cms::SecretMask& mask = *secret_mask_;
      common::log_error(mask(item_words(position) + "导入异常: " + common::describe(failure) +
                             record_naming(title_text)));
      if (common::debug_enabled()) common::log_debug(mask(common::stack_trace(failure)));
      counters_.add_failed(title_text, mask("导入异常: " + common::describe(failure)));
    }
    // One of the two tallies grows for each record, so they add up to count: 20 records with 18
    // successes leave 2 failures.
    ++(end == ItemEnd::kSuccess ? success_count : fail_count);
    show_progress();
  }

  // The counters span the whole run while the two tallies cover this page alone. The failed and
  // filtered totals in the line can thus exceed the page's record count.
  Totals totals = counters_.snapshot();
  common::log_info("导入完成: 总计 " + std::to_string(count) + " 条数据，成功 " +
                   std::to_string(success_count) + " 条，失败 " + std::to_string(fail_count) +
                   " 条(全局失败: " + std::to_string(totals.failed) + " 条)，过滤 " +
                   std::to_string(totals.filtered) + " 条");
}

}  // namespace run
