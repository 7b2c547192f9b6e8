/*
 * Obtains a category list over HTTP or from a saved file and hands the text to decode_class_list.
 * For a site it requests the XML list first and the JSON list second, then narrows the JSON one by
 * the XML ids when both arrived. Failures are common::Failure, and one list's failure is hidden as
 * long as the other is usable.
 */
#include "source/class_list_fetch.h"

#include <fstream>
#include <optional>

#include "common/failure.h"
#include "common/random.h"
#include "net/http_session.h"
#include "source/browser_identity.h"

namespace source {

namespace {

// Class lists are small; a site that takes longer is not answering.
constexpr double kListTimeoutSeconds = 20;
// A saved list is a few kilobytes.
constexpr std::streamsize kMostListFileBytes = std::streamsize{4} << 20;

ClassListPage fetch_class_list(net::Transport& transport, const std::string& url) {
  net::Request request;
  request.url = url;
  request.headers = feed_headers(random_user_agent(common::system_random()), base_url(url));
  request.connect_timeout = kListTimeoutSeconds;
  request.read_timeout = kListTimeoutSeconds;
  net::Response response = net::HttpSession(transport).send(request);
  if (response.failed())
    throw common::Failure(common::FailureKind::kForm, "请求失败: " + response.error->message);
  // Any status but 200 is a failure, other 2xx codes included, so an error page is not taken for a
  // list.
  if (response.status != 200)
    throw common::Failure(common::FailureKind::kForm, "HTTP " + std::to_string(response.status));
  return decode_class_list(response.text());
}

}  // namespace

ClassListPage fetch_video_categories(net::Transport& transport, const std::string& feed_url) {
  std::optional<ClassListPage> xml;
  try {
    xml = fetch_class_list(transport, class_list_url(feed_url, true));
  } catch (const common::Failure&) {
    // The JSON list alone, or the JSON list's own failure, tells the operator.
  }
  ClassListPage site;
  try {
    site = fetch_class_list(transport, class_list_url(feed_url, false));
  } catch (const common::Failure&) {
    // The JSON failure reaches the caller only when there is no XML page to fall back on. The XML
    // page has no parents, so its categories all show parent 0.
    if (!xml) throw;
    return std::move(*xml);
  }
  // Only the categories are narrowed; records_by_name still holds the counts of the JSON reply,
  // including names moved to other_modules.
  if (xml) site.categories = video_categories(site.categories, xml->categories, site.other_modules);
  return site;
}

ClassListPage read_class_list_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw common::Failure(common::FailureKind::kForm, "无法读取文件 " + path);
  // One byte beyond the limit is requested so that an oversized file shows itself: 4194304 bytes
  // pass, 4194305 do not. A shorter file ends the read early, and gcount gives the true length for
  // the resize.
  std::string text(static_cast<std::size_t>(kMostListFileBytes) + 1, '\0');
  file.read(text.data(), kMostListFileBytes + 1);
  if (file.gcount() > kMostListFileBytes)
    throw common::Failure(common::FailureKind::kForm, "文件 " + path + " 太大");
  text.resize(static_cast<std::size_t>(file.gcount()));
  return decode_class_list(text);
}

}  // namespace source
