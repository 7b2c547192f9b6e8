#include "config/config_keys.h"

#include <algorithm>
#include <vector>

#include "common/logger.h"

namespace config {

namespace {

using enum Level;
using enum OnBadValue;

// The order is the guides' order; README.md and README.zh-CN.md are compared
// with these rows (keys and defaults) by tests/app/readme_keys_test.cc.
constexpr KeyRow kRows[] = {
    {"", "maccms_url", kTop, "text", "required", "", kRefused, "文本",
     "base URL of the site; http:// added when it has no scheme, / at the end"},
    {"", "api_key", kTop, "text", R"("")", "", kTakenAsSet, "",
     "password of the receive API, posted as `pass`; never logged"},
    {"", "collect_urls", kTop, "list of source objects", "required", "", kRefused, "列表",
     "the sources, in the order their first pages are queued"},
    {"", "category_mapping", kBoth, "object", "{}", "ids that convert to integers", kRefused,
     "对象", "category name → type id; a source's own entries are tried before the top-level ones"},
    // Two meanings by design: item preparation and the check take a missing
    // key as on, the import's own re-mapping of type ids as off.
    {"", "enable_name_mapping", kTop, "switch", "on", "", kTakenAsSet, "",
     "map category names to type ids (missing: on for preparation, off for the re-mapping)"},
    {"", "default_type_id", kBoth, "integer", "0", "", kRunFails, "整数",
     "type id when no mapping applies"},
    {"", "target_categories", kTop, "text", "described", "", kTakenAsSet, "",
     "where `bind` reads the site's categories: a URL or a file"},
    {"", "category_synonyms", kTop, "object", "{}", "", kWarned, "",
     "more synonym groups for `bind`"},
    {"", "title_replace_rules", kTop, "object", "{}", "", kWarned, "",
     "regular expression → replacement, applied to titles in file order"},
    {"", "filter_keywords", kTop, "list of texts", "[]", "", kRunFails, "",
     "a title holding one of them is refused"},
    {"", "enable_filter", kTop, "switch", "off", "", kTakenAsSet, "", "switches `filter_rules` on"},
    {"", "filter_rules", kTop, "list of texts", "[]", "", kRunFails, "",
     "a title holding one of them, ignoring case, is refused (checked while enable_filter is on)"},
    {"", "threads", kTop, "integer", "3", "1 to 10 (clamped)", kRunFails, "整数",
     "posting workers: the records in flight to the site"},
    {"", "min_request_delay", kTop, "seconds", "0.5", "a JSON number", kRunFails, "秒数",
     "lower bound of the random pause between requests"},
    {"", "max_request_delay", kTop, "seconds", "2.0", "a JSON number", kRunFails, "秒数",
     "upper bound of the random pause between requests"},
    {"", "post_pause", kTop, "seconds", "none", "[min, max], numbers of 0 or more", kWarned, "",
     "bounds of the random pause after each posted record, instead of the request delays"},
    {"", "request_timeout", kTop, "seconds", "30", "above 0", kRunFails, "大于0的秒数",
     "time-out of each receive-API request"},
    {"", "post_retries", kTop, "integer", "5", "0 or more", kWarned, "",
     "further attempts of a post the site never answered"},
    {"", "site_outage_wait", kTop, "seconds", "300", "0 or more", kWarned, "",
     "how long posts wait for a site that went away before the run ends early"},
    {"", "four_byte_chars", kTop, "choice", R"("auto")", R"("auto", "strip", "keep")", kWarned, "",
     "what is done with characters of 4 bytes in UTF-8"},
    // `use_proxy` means one thing at each level: the top-level switch sends
    // the posts through the pool, a source's switch that source's feed pages.
    {"", "use_proxy", kTop, "switch", "off", "", kTakenAsSet, "",
     "post records through the proxy pool"},
    {"", "form_double_encode", kTop, "switch", "on", "", kTakenAsSet, "",
     "escape % and + of every posted value once more"},
    {"", "extra_fields", kTop, "list of texts", "described", "video fields", kWarned, "",
     "video fields posted after the 23 fixed ones"},
    {"", "play_from_map", kBoth, "object", "{}", "texts", kWarned, "",
     "feed play-source code → site player code"},
    {"", "play_from_allow", kBoth, "list of texts", "[]", "", kWarned, "",
     "the site's player codes: play groups with any other code are removed"},
    {"", "years", kBoth, "text", "none", R"("2015-", "-2020", "2018-2022" or one year)", kWarned,
     "", "videos whose vod_year lies outside are filtered"},
    {"", "check_update", kTop, "switch", "on", "", kTakenAsSet, "",
     "check for a signed update before collecting"},
    {"", "show_ad", kTop, "switch", "on", "", kTakenAsSet, "",
     "show the maker's notice lines before collecting"},
    {"", "logging", kTop, "object", "{}", "", kRefused, "对象", "the log settings"},
    {"logging", "level", kInside, "text", R"("INFO")", "DEBUG, INFO, WARNING, ERROR", kRefused,
     "文本", "log threshold from start-up on (another text keeps INFO)"},
    {"", "proxy_pool", kTop, "object", "{}", "", kRefused, "对象", "the proxy pool"},
    {"", "max_pages", kBoth, "integer", "none", "above 0", kWarned, "",
     "the most pages followed per source"},
    {"", "page_size", kBoth, "integer", "none", "1 to 100 (videos and manga)", kWarned, "",
     "records a feed page asks for, as MacCMS's `pagesize`"},
    {"", "state_file", kTop, "text", "described", "", kWarned, "文件路径文本",
     "the run's memory and lock; \"\" keeps no state"},
    {"", "notify", kTop, "object", "none", "", kWarned, "", "a POST when a run ends"},
    {"notify", "url", kInside, "text", "required", "http:// or https://", kWarned, "",
     "where the notice is posted"},
    {"notify", "format", kInside, "choice", R"("json")",
     R"("json", "chat", "wecom", "dingtalk", "feishu", "telegram")", kWarned, "",
     "the report as JSON, or the message of a chat robot"},
    {"notify", "on", kInside, "choice", R"("always")", R"("always", "problems")", kWarned, "",
     "after every run, or only after one with problems"},
    {"notify", "secret", kInside, "text", "none", "", kWarned, "",
     "signs the notice to a 钉钉 or 飞书 robot whose security setting is signing"},
    {"notify", "chat_id", kInside, "text", "none", "an integer or a text; required by telegram",
     kWarned, "", "the Telegram chat the notice goes to"},
    {"", "name", kTop, "text", "described", "", kWarned, "",
     "how a robot's notice names the configuration; default: its file's name without .json"},

    {"", "url", kSource, "text", "required", "", kTakenAsSet, "",
     "feed URL of the source's first page; an entry without one is skipped"},
    {"", "remark", kSource, "text", "none", "", kTakenAsSet, "",
     "text appended to every record's remarks"},
    {"", "hours", kSource, "hours", "0", R"(a number, or "auto")", kWarned, "",
     "only records of the last N hours; \"auto\": since the last complete run"},
    {"", "name", kSource, "text", "none", "used once", kWarned, "",
     "how the report and log lines call the source; what --source chooses by"},
    {"", "use_proxy", kSource, "switch", "off", "", kTakenAsSet, "",
     "fetch this source's feed pages through the proxy pool"},
    {"", "kind", kSource, "choice", "vod", "vod, art, manga, actor, role", kWarned, "",
     "what the feed holds; an entry with another kind is skipped"},

    {"proxy_pool", "enabled", kInside, "switch", "off", "", kTakenAsSet, "", "switch the pool on"},
    {"proxy_pool", "proxies", kInside, "list of texts", "[]", "", kRefused, "", "proxy URLs"},
    {"proxy_pool", "proxy_source", kInside, "choice", "none", R"("txt", "api")", kTakenAsSet, "",
     "where more proxies come from"},
    {"proxy_pool", "proxy_txt_path", kInside, "text", R"("proxies.txt")", "", kTakenAsSet, "",
     "the proxy list file"},
    {"proxy_pool", "proxy_api_url", kInside, "text", "none", "", kTakenAsSet, "",
     "the proxy list endpoint"},
    {"proxy_pool", "timeout", kInside, "seconds", "10", "above 0", kRefused, "大于0的秒数",
     "time-out of the proxy list request (checked while the pool asks an endpoint)"},
    {"proxy_pool", "check_interval", kInside, "seconds", "3600", "a number", kRefused, "秒数",
     "seconds after which the list is gathered again"},
};

bool answers(const KeyRow& row, Level level, std::string_view section) {
  if (level == kInside) return row.level == kInside && row.section == section;
  if (row.level == kBoth) return level == kTop || level == kSource;
  return row.level == level;
}

void add_unknown(const common::Json& object, Level level, std::string_view section,
                 const std::string& prefix, std::vector<std::string>& found) {
  if (!object.is_object()) return;
  for (const auto& [key, value] : object.items()) {
    if (find_key(level, key, section)) continue;
    std::string line = "未知的配置项 '" + prefix + key + "'";
    if (auto near = nearest_key(level, key, section)) {
      line += "，是否为 '" + prefix + std::string(*near) + "'?";
    }
    found.push_back(std::move(line));
  }
}

}  // namespace

std::span<const KeyRow> config_keys() { return kRows; }

const KeyRow* find_key(Level level, std::string_view key, std::string_view section) {
  for (const KeyRow& row : kRows) {
    if (row.key == key && answers(row, level, section)) return &row;
  }
  return nullptr;
}

std::string should_be(const KeyRow& row) {
  // The pool's own lines name its keys by themselves.
  const bool by_path = !row.section.empty() && row.section != "proxy_pool";
  std::string name =
      by_path ? std::string(row.section) + "." + std::string(row.key) : std::string(row.key);
  return "'" + name + "' 应为" + std::string(row.expected) + "，而不是";
}

std::size_t edit_distance(std::string_view from, std::string_view to) {
  std::vector<std::size_t> previous(to.size() + 1), current(to.size() + 1);
  for (std::size_t j = 0; j <= to.size(); ++j) previous[j] = j;
  for (std::size_t i = 1; i <= from.size(); ++i) {
    current[0] = i;
    for (std::size_t j = 1; j <= to.size(); ++j) {
      const std::size_t substitution = previous[j - 1] + (from[i - 1] == to[j - 1] ? 0 : 1);
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1, substitution});
    }
    std::swap(previous, current);
  }
  return previous[to.size()];
}

std::optional<std::string_view> nearest_key(Level level, std::string_view key,
                                            std::string_view section) {
  // Two slips at most, and fewer than half the key: "thread" is `threads`,
  // "url" is no `name`.
  const std::size_t most = key.size() < 2 ? 0 : std::min<std::size_t>(2, (key.size() - 1) / 2);
  std::optional<std::string_view> nearest;
  std::size_t best = most + 1;
  for (const KeyRow& row : kRows) {
    if (!answers(row, level, section)) continue;
    const std::size_t distance = edit_distance(key, row.key);
    if (distance < best) {
      best = distance;
      nearest = row.key;
    }
  }
  return nearest;
}

std::vector<std::string> unknown_keys(const common::Json& document) {
  std::vector<std::string> found;
  add_unknown(document, kTop, "", "", found);
  for (const KeyRow& row : kRows) {
    if (row.level != kTop || row.type != "object") continue;
    const bool has_rows = std::any_of(std::begin(kRows), std::end(kRows), [&row](const KeyRow& r) {
      return r.level == kInside && r.section == row.key;
    });
    auto section = document.find(row.key);
    if (has_rows && section != document.end()) {
      add_unknown(*section, kInside, row.key, std::string(row.key) + ".", found);
    }
  }
  auto sources = document.find("collect_urls");
  if (sources == document.end() || !sources->is_array()) return found;
  for (std::size_t index = 0; index < sources->size(); ++index) {
    add_unknown((*sources)[index], kSource, "", "collect_urls[" + std::to_string(index) + "].",
                found);
  }
  return found;
}

void warn_unknown_keys(const common::Json& document) {
  for (const std::string& line : unknown_keys(document)) {
    common::log_warning("配置问题: " + line);
  }
}

}  // namespace config
