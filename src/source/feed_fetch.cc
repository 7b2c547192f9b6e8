#include "source/feed_fetch.h"

#include <string>

#include "common/logger.h"
#include "common/text.h"
#include "source/xml_feed.h"

namespace source {

using common::Json;

namespace {

// Deeper JSON is refused before parsing: later steps (the sample line,
// copies of items) walk values recursively and would exhaust the stack.
constexpr std::size_t kMaxJsonDepth = 1000;

bool nested_too_deeply(std::string_view text) {
  std::size_t depth = 0;
  bool in_text = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (in_text) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_text = false;
      }
    } else if (c == '"') {
      in_text = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxJsonDepth) return true;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return false;
}

}  // namespace

std::optional<Json> decode_feed_text(std::string_view text) {
  if (common::trim_view(text).starts_with("<?xml")) {
    common::log_debug("检测到XML格式响应");
    try {
      return decode_xml_feed(text);
    } catch (const XmlFeedError& failure) {
      common::log_error(std::string("XML解析失败: ") + failure.what());
      return std::nullopt;
    }
  }
  Json decoded;
  if (nested_too_deeply(text) || !common::try_parse_json(text, decoded)) {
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
  std::string text = response.text();
  common::log_debug("获取到响应，内容长度: " + std::to_string(response.body.size()) + " 字节");
  return decode_feed_text(text);
}

}  // namespace source
