#include "run/feed_reader.h"

#include "common/logger.h"
#include "common/values.h"
#include "report/report.h"
#include "source/browser_identity.h"
#include "source/feed_decoding.h"
#include "source/feed_fetch.h"
#include "source/pagination.h"
#include "source/proxy_choice.h"

namespace run {

using common::Json;

namespace {

// Looking for the page object can throw; here that counts as no announcement, since the answer
// only decides on a log line.
bool announces_pages(const Json& decoded) {
  try {
    return source::page_object(decoded) != nullptr;
  } catch (const std::exception&) {
    return false;
  }
}

// Where an empty page stands among the pages the feed announces, as
// " (第1页 / 共0页)"; empty when it announces none.
std::string page_position(const Json& decoded) {
  try {
    const Json* page = source::page_object(decoded);
    if (!page || !page->is_object()) return "";
    std::string number = page->contains("page") ? common::text_form(page->at("page")) : "1";
    return " (第" + number + "页 / 共" + common::text_form(page->at("pagecount")) + "页)";
  } catch (const std::exception&) {
    return "";
  }
}

}  // namespace

FeedReader::FeedReader(net::HttpSession& session, source::ProxyPool& proxies,
                       bool proxy_pool_enabled, double timeout, common::Random& random)
    : session_(session),
      proxies_(proxies),
      proxy_pool_enabled_(proxy_pool_enabled),
      timeout_(timeout),
      random_(random) {}

net::Request FeedReader::request(const std::string& url, bool use_proxy) {
  net::Request request;
  request.url = url;
  request.headers = source::feed_headers(source::random_user_agent(random_), source::base_url(url));
  request.connect_timeout = timeout_;
  request.read_timeout = timeout_;
  request.proxy = source::choose_proxy(proxy_pool_enabled_, use_proxy, proxies_);
  return request;
}

std::optional<FeedPage> FeedReader::read(const std::string& url, bool use_proxy) {
  net::Request page_request = request(url, use_proxy);
  common::log_debug("请求URL: " + report::masked_url(url));

  std::optional<Json> decoded = source::fetch_feed_page(session_, page_request);
  if (!decoded) return std::nullopt;
  FeedPage page{std::make_unique<Json>(std::move(*decoded))};

  source::FoundList found = source::find_list(*page.decoded);
  source::apply_class(*page.decoded, found);
  if (found.items && found.items->empty()) {
    // A feed with nothing in its window answers with an empty list; that
    // also ends its paging, as a feed may announce pages past its records.
    common::log_info("本页没有数据" + page_position(*page.decoded) + ": " +
                     report::masked_url(url));
    page.items = found.items;
    return page;
  }
  if (!found.items) {
    common::log_warning("未从响应中提取到有效数据列表");
    // A page without a list ends its source's paging, whatever it announces.
    if (announces_pages(*page.decoded))
      common::log_info("该页没有数据，停止翻页: " + report::masked_url(url));
    return std::nullopt;
  }
  source::describe_first_item(*found.items);
  common::log_info("成功采集 " + std::to_string(found.items->size()) + " 条数据");
  page.items = found.items;
  return page;
}

}  // namespace run
