#include "source/feed_fetch.h"

#include <string>

#include "common/logger.h"
#include "common/text.h"
#include "source/xml_feed.h"

namespace source {

using common::Json;

std::optional<Json> decode_feed_text(std::string_view text) {
  if (common::trim_view(text).starts_with("<?xml")) {
    common::log_debug("检测到XML格式响应");
    try {
      return decode_xml_feed(text);
    } catch (const common::Failure& failure) {
      common::log_error("XML解析失败: " + failure.message());
      return std::nullopt;
    }
  }
  // The parser refuses JSON nested deeper than common::kMaxJsonDepth while
  // it reads, so later steps that walk values recursively (the sample line,
  // copies of items) cannot exhaust the stack.
  Json decoded;
  if (!common::try_parse_json(text, decoded)) {
    common::log_error("无法解析响应内容，既不是XML也不是JSON格式");
    return std::nullopt;
  }
  common::log_debug("检测到JSON格式响应");
  return decoded;
}

std::optional<Json> fetch_feed_page(net::HttpSession& session, const net::Request& request) {
  net::Response response = session.send(request);
  if (response.failed()) {
    common::log_error("请求异常: " + response.error->message);
    return std::nullopt;
  }
  if (response.status != 200) {
    common::log_error("请求失败，状态码: " + std::to_string(response.status));
    return std::nullopt;
  }
  if (common::trim_view(response.body) == "closed") throw FeedClosed();
  if (common::debug_enabled()) {
    common::log_debug("获取到响应，内容长度: " + std::to_string(response.body.size()) + " 字节");
  }
  // Most pages are UTF-8 already: those are decoded where they lie, the
  // others from their converted copy.
  std::string charset = response.charset();
  if (net::already_utf8(response.body, charset)) return decode_feed_text(response.body);
  return decode_feed_text(net::decode_to_utf8(response.body, charset));
}

}  // namespace source
