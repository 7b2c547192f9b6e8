/*
 * Fetches one feed page and finds the list of items in it. `request` builds the GET with a newly
 * drawn user agent and proxy choice; `read` sends it, decodes the reply and gives back the
 * document together with a pointer to its list. A fetch without a document, a missing list and an
 * empty one all end as nullopt.
 */
#include "run/feed_reader.h"

#include "common/logger.h"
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
  common::log_debug("请求URL: " + url);

  std::optional<Json> decoded = source::fetch_feed_page(session_, page_request);
  if (!decoded) return std::nullopt;
  // The document sits on the heap so that `items`, which points into it, stays valid when the page
  // is moved.
  FeedPage page{std::make_unique<Json>(std::move(*decoded))};

  source::FoundList found = source::find_list(*page.decoded);
  source::apply_class(*page.decoded, found);
  if (!found.items || found.items->empty()) {
    common::log_warning("未从响应中提取到有效数据列表");
    // A feed that keeps announcing pages past its records would be
    // followed for ever: an empty page ends its source's paging.
    if (announces_pages(*page.decoded)) common::log_info("该页没有数据，停止翻页: " + url);
    return std::nullopt;
  }
  source::describe_first_item(*found.items);
  common::log_info("成功采集 " + std::to_string(found.items->size()) + " 条数据");
  page.items = found.items;
  return page;
}

}  // namespace run
