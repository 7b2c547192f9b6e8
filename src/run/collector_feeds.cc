#include <algorithm>
#include <string>

#include "common/failure.h"
#include "common/logger.h"
#include "common/values.h"
#include "run/collector.h"
#include "source/browser_identity.h"
#include "source/feed_decoding.h"
#include "source/feed_fetch.h"
#include "source/pagination.h"
#include "source/proxy_choice.h"
#include "source/source_entry.h"

namespace run {

using common::Json;

namespace {

constexpr double kFeedTimeoutSeconds = 30;

bool announces_pages(const Json& decoded) {
  try {
    return source::page_object(decoded) != nullptr;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

Json MacCmsCollector::collect_data(const std::string& url, const Json& remark) {
  if (url.empty()) {
    common::log_error("采集URL为空");
    return Json::array();
  }
  common::log_info("开始采集: " + url);
  try {
    source::SourceSettings settings = source::find_source_settings(
        common::member_or(config_, "collect_urls", Json::array()), url);
    net::Request request = feed_request(url, settings);
    common::log_debug("请求URL: " + url);

    std::optional<Json> decoded = source::fetch_feed_page(*session_, request);
    if (!decoded) return Json::array();

    source::FoundList found = source::find_list(*decoded);
    source::apply_class(*decoded, found);
    if (!found.items || found.items->empty()) {
      common::log_warning("未从响应中提取到有效数据列表");
      // A feed that keeps announcing pages past its records would be
      // followed for ever: an empty page ends its source's paging.
      if (announces_pages(*decoded)) common::log_info("该页没有数据，停止翻页: " + url);
      return Json::array();
    }
    source::describe_first_item(*found.items);
    common::log_info("成功采集 " + std::to_string(found.items->size()) + " 条数据");

    Json* items = found.items;
    // A record that cannot be prepared stays as it is here; the worker
    // prepares the page again and counts that record as failed.
    if (common::is_set(remark)) {
      items = &_process_collected_data(*items, remark, [](std::size_t, const std::exception&) {});
    }

    if (const Json* page = source::page_object(*decoded)) {
      _handle_pagination(url, *page, remark, settings.hours, settings.max_pages);
    }
    return std::move(*items);
  } catch (const std::exception& failure) {
    common::log_error("采集数据异常: " + common::describe(failure));
    common::log_debug(common::stack_trace(failure));
    return Json::array();
  }
}

net::Request MacCmsCollector::feed_request(const std::string& url,
                                           const source::SourceSettings& settings) {
  net::Request request;
  request.url = url;
  request.headers = source::feed_headers(_get_random_ua(), _get_base_url(url));
  request.connect_timeout = kFeedTimeoutSeconds;
  request.read_timeout = kFeedTimeoutSeconds;
  request.proxy =
      source::choose_proxy(settings_.proxy_pool_enabled, settings.use_proxy, *proxy_pool_);
  return request;
}

void MacCmsCollector::_handle_pagination(const std::string& url, const Json& data,
                                         const Json& remark, const Json& hours,
                                         const Json& max_pages) {
  // Failures of the comparison belong to the page and reach collect_data.
  std::optional<source::NextPage> next = source::next_page(data);
  if (!next) return;
  try {
    std::string next_url = source::next_page_url(url, next->number);
    std::optional<std::int64_t> limit = page_limit(max_pages);
    bool whole = next->number.is_number_integer();
    if (limit && whole && next->number.get<std::int64_t>() > *limit) {
      common::log_warning("已达到最大页数 " + std::to_string(*limit) + "，停止翻页: " + url);
      return;
    }
    if (queued_ahead(next_url)) {
      // Already on its way: queued ahead while an earlier page was read.
    } else if (!remember_queued_url(next_url)) {
      // A feed that ignores `pg`, or a "pg=" without digits, would give the
      // same URL again and again.
      common::log_warning("下一页任务已在本次运行中添加过，不再重复添加: " + next_url);
      return;
    } else {
      queue_page(next_url, next->number, next->page_count, remark, hours);
    }
    if (!whole) return;
    // Pages further on are queued ahead, so that one source keeps about one
    // page per worker in flight instead of one page at a time.
    std::int64_t last =
        std::min(next->page_count,
                 common::saturating_add(next->number.get<std::int64_t>(), pages_ahead_ - 1));
    if (limit) last = std::min(last, *limit);
    for (std::int64_t number = next->number.get<std::int64_t>() + 1; number <= last; ++number) {
      std::string ahead_url = source::next_page_url(url, Json(number));
      if (remember_queued_url(ahead_url, true)) {
        queue_page(ahead_url, Json(number), next->page_count, remark, hours);
      }
    }
  } catch (const std::exception& failure) {
    common::log_error("处理分页失败: " + common::describe(failure));
  }
}

void MacCmsCollector::queue_page(const std::string& page_url, const Json& number,
                                 std::int64_t page_count, const Json& remark, const Json& hours) {
  common::log_debug("添加下一页任务: " + page_url + " (第" + common::text_form(number) + "页 / 共" +
                    std::to_string(page_count) + "页)");
  task_queue_.put(CollectTask{page_url, "collect", remark, hours, CurrentPage::source()});
}

std::string MacCmsCollector::_get_random_ua() { return source::random_user_agent(); }

std::string MacCmsCollector::_get_base_url(const std::string& url) { return source::base_url(url); }

}  // namespace run
