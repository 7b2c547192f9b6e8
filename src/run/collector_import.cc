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
#include "common/random.h"
#include "common/values.h"
#include "run/collector.h"
#include "run/request_pause.h"

namespace run {

using common::Json;

namespace {

enum class ItemEnd { kSuccess, kFailure, kStop };

std::string item_words(std::size_t position) {
  return "第 " + std::to_string(position) + " 条数据";
}

void count_failure(MacCmsCollector& collector) {
  std::lock_guard<std::mutex> guard(collector.lock);
  ++collector.total_failed;
}

void count_outcome(MacCmsCollector& collector, const cms::ReplyOutcome& outcome) {
  if (outcome.kind != cms::ReplyOutcome::Kind::kSuccess) return count_failure(collector);
  std::lock_guard<std::mutex> guard(collector.lock);
  ++collector.total_success;
  collector.total_inserted += outcome.inserted;
  collector.total_updated += outcome.updated;
  collector.total_no_update += outcome.unchanged;
}

// The pause after a replied item. The reply is already counted, so a pause
// that cannot be taken is reported and skipped rather than failing the item.
void pause_after_reply(MacCmsCollector& collector, std::size_t position) {
  try {
    request_pause(collector.config, *collector.options.clock);
  } catch (const std::exception& failure) {
    common::log_error(item_words(position) + "导入后的暂停无法进行: " + common::describe(failure));
  }
}

// Posting one item of a list; a failure it throws is the item's general failure.
struct ItemImport {
  MacCmsCollector& collector;
  const cms::SecretMask& mask;
  bool double_encode;
  std::size_t count;  // items in the list
  std::function<std::mutex&(const std::string& name)> same_title_lock;

  ItemEnd operator()(Json& item, std::size_t position) const {
    const Json& config = collector.config;
    Json title = cms::posted_title(item, position);
    std::string title_text = common::text_form(title);
    Json maccms_url = common::member_or(config, "maccms_url", Json(""));
    if (!common::is_set(maccms_url)) {
      common::log_error("苹果CMS URL未配置");
      return ItemEnd::kStop;
    }
    if (!item.is_object()) {
      throw common::Failure(std::string("the item is a JSON ") + item.type_name() +
                            ", not an object");
    }

    common::log_info("导入数据前检查分类ID: 《" + title_text + "》, 原始ID: " +
                     common::text_form(common::member_or(item, "type_id", Json(0))));
    if (auto remapped = cms::remap_type_id(item, config, collector.category_mapping)) {
      common::log_info(*remapped);
    }
    auto type_id = cms::final_type_id(item);
    if (!type_id) {
      common::log_warning("最终type_id无法转换为整数: " + common::text_form(item.at("type_id")) +
                          ", 使用默认值0");
    }
    Json type_name = common::member_or(item, "type_name", Json(""));
    common::log_info("最终使用的分类ID: 《" + title_text +
                     "》, ID: " + std::to_string(type_id.value_or(0)) +
                     ", 分类名称: " + common::text_form(type_name));

    cms::Form form = cms::build_form(item, title, common::member_or(config, "api_key", Json("")),
                                     type_id.value_or(0));
    common::log_debug("正在导入第 " + std::to_string(position) + "/" + std::to_string(count) +
                      " 条数据: 《" + title_text +
                      "》, 分类ID: " + std::to_string(type_id.value_or(0)) +
                      ", 分类名称: " + cms::form_text(type_name));

    cms::ReceivePost post;
    post.endpoint = cms::receive_endpoint(common::text_form(maccms_url));
    post.body = cms::encode_form(form, double_encode);
    post.user_agent = collector._get_random_ua();
    post.timeout = cms::request_timeout(config);
    if (common::member_set(config, "use_proxy")) {
      post.proxy = collector.proxy_pool->get_proxy().value_or("");
    }
    net::Response response;
    {
      // The site checks for an existing record and then inserts, without
      // atomicity: two overlapping posts of one name could both insert.
      std::lock_guard<std::mutex> guard(same_title_lock(cms::form_text(title)));
      response = cms::send_post(post);
    }
    if (response.failed()) {
      common::log_error(mask(item_words(position) + "导入请求异常: " + response.error));
      count_failure(collector);
      return ItemEnd::kFailure;
    }

    cms::ReplyOutcome outcome =
        cms::classify_reply(response.status, response.text(), title_text, position);
    for (const auto& line : outcome.log) {
      common::Logger::instance().write(line.level, mask(line.message));
    }
    if (outcome.echo) collector.print_line(mask(*outcome.echo));
    if (outcome.kind == cms::ReplyOutcome::Kind::kMalformed) {
      throw common::Failure(outcome.problem);
    }
    count_outcome(collector, outcome);
    pause_after_reply(collector, position);
    return outcome.kind == cms::ReplyOutcome::Kind::kSuccess ? ItemEnd::kSuccess
                                                             : ItemEnd::kFailure;
  }
};

}  // namespace

void MacCmsCollector::import_to_maccms(Json& data_list) {
  if (!data_list.is_array() || data_list.empty()) {
    common::log_warning("没有可导入的数据");
    return;
  }
  const std::size_t count = data_list.size();
  common::log_info("开始导入 " + std::to_string(count) + " 条数据到苹果CMS");

  bool double_encode = common::is_set(common::member_or(config, "form_double_encode", Json(true)));
  cms::SecretMask mask(common::member_or(config, "api_key", Json("")), double_encode);
  ItemImport import_item{
      *this, mask, double_encode, count,
      [this](const std::string& name) -> std::mutex& { return title_lock(name); }};

  std::int64_t success_count = 0;
  std::int64_t fail_count = 0;
  for (std::size_t index = 0; index < count; ++index) {
    std::size_t position = index + 1;
    ItemEnd end = ItemEnd::kFailure;
    try {
      end = import_item(data_list[index], position);
    } catch (const std::exception& failure) {
      common::log_error(mask(item_words(position) + "导入异常: " + common::describe(failure)));
      common::log_debug(mask(common::stack_trace(failure)));
      count_failure(*this);
    }
    if (end == ItemEnd::kStop) return;
    ++(end == ItemEnd::kSuccess ? success_count : fail_count);
  }

  std::int64_t failed = 0;
  std::int64_t filtered = 0;
  {
    std::lock_guard<std::mutex> guard(lock);
    failed = total_failed;
    filtered = total_filtered;
  }
  common::log_info("导入完成: 总计 " + std::to_string(count) + " 条数据，成功 " +
                   std::to_string(success_count) + " 条，失败 " + std::to_string(fail_count) +
                   " 条(全局失败: " + std::to_string(failed) + " 条)，过滤 " +
                   std::to_string(filtered) + " 条");
}

}  // namespace run
