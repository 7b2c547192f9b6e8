// The configuration as the run reads it: a row per key and form — missing,
// good, wrong kind, out of range — with the setting it gives or the refusal
// that ends start-up ("refused", or as a failed run: "stops").
#include "config/settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "common/failure.h"
#include "common/values.h"
#include "config/config_keys.h"
#include "config/refusal.h"
#include "support/log_capture.h"

namespace {

using common::Json;
using common::Level;
using testing_support::LogCapture;

std::string shown(bool value) { return value ? "true" : "false"; }
std::string shown(std::int64_t value) { return std::to_string(value); }
std::string shown(int value) { return std::to_string(value); }
std::string shown(double value) { return common::real_text(value); }
std::string shown(const std::string& value) { return "'" + value + "'"; }
std::string shown(const std::vector<std::string>& values) {
  std::string out = "[";
  for (const std::string& value : values) out += (out.size() > 1 ? ", " : "") + shown(value);
  return out + "]";
}
std::string shown(const std::optional<std::int64_t>& value) {
  return value ? shown(*value) : "none";
}

std::string shown(source::ProxySource source) {
  switch (source) {
    case source::ProxySource::kNone:
      return "none";
    case source::ProxySource::kFile:
      return "file";
    case source::ProxySource::kEndpoint:
      return "endpoint";
  }
  return "";
}

std::string shown(const service::RunNoticeSettings& notice) {
  using Format = service::RunNoticeSettings::Format;
  static const std::map<Format, const char*> names = {
      {Format::kJson, "json"},     {Format::kChat, "chat"},
      {Format::kWecom, "wecom"},   {Format::kDingtalk, "dingtalk"},
      {Format::kFeishu, "feishu"}, {Format::kTelegram, "telegram"}};
  return shown(notice.url) + ", " + names.at(notice.format) +
         (notice.on == service::RunNoticeSettings::When::kProblems ? ", on problems" : ", always");
}

// The pool section's settings.
template <typename Read>
std::string pool_setting(const config::Settings& settings, Read read) {
  return read(settings.proxy_pool);
}

using Reading = std::function<std::string(const config::Settings&)>;

// How each key shows in the settings.
const std::map<std::string, Reading>& readings() {
  using S = config::Settings;
  using P = source::ProxyPoolSettings;
  static const std::map<std::string, Reading> table = {
      {"maccms_url", [](const S& s) { return shown(s.maccms_url); }},
      {"api_key", [](const S& s) { return shown(s.api_key); }},
      {"threads", [](const S& s) { return shown(s.threads); }},
      {"min_request_delay", [](const S& s) { return shown(s.min_request_delay); }},
      {"max_request_delay", [](const S& s) { return shown(s.max_request_delay); }},
      {"request_timeout", [](const S& s) { return shown(s.request_timeout); }},
      {"form_double_encode", [](const S& s) { return shown(s.form_double_encode); }},
      {"max_pages", [](const S& s) { return shown(s.max_pages); }},
      {"post_pause",
       [](const S& s) {
         return s.post_pause
                    ? "[" + shown(s.post_pause->min) + ", " + shown(s.post_pause->max) + "]"
                    : "none";
       }},
      // What each source asks for, the top-level value or its own.
      {"page_size",
       [](const S& s) {
         std::string sizes;
         for (const auto& entry : s.sources) {
           sizes += (sizes.empty() ? "" : ", ") + shown(entry.page_size);
         }
         return "[" + sizes + "]";
       }},
      {"post_retries", [](const S& s) { return shown(s.post_retries); }},
      {"site_outage_wait", [](const S& s) { return shown(s.site_outage_wait); }},
      {"four_byte_chars",
       [](const S& s) { return std::to_string(static_cast<int>(s.four_byte_chars)); }},
      {"use_proxy", [](const S& s) { return shown(s.posts_through_proxy); }},
      {"check_update", [](const S& s) { return shown(s.check_update); }},
      {"show_ad", [](const S& s) { return shown(s.show_ad); }},
      {"state_file",
       [](const S& s) { return s.state_file ? shown(*s.state_file) : "beside the configuration"; }},
      {"notify", [](const S& s) { return s.notify ? shown(s.notify->url) : "none"; }},
      {"notify.url", [](const S& s) { return s.notify ? shown(*s.notify) : "none"; }},
      {"notify.format", [](const S& s) { return s.notify ? shown(*s.notify) : "none"; }},
      {"notify.on", [](const S& s) { return s.notify ? shown(*s.notify) : "none"; }},
      {"notify.secret", [](const S& s) { return s.notify ? shown(s.notify->secret) : "none"; }},
      {"notify.chat_id", [](const S& s) { return s.notify ? s.notify->chat_id.dump() : "none"; }},
      {"name", [](const S& s) { return s.notify ? shown(s.notify->name) : "none"; }},
      {"logging.level", [](const S& s) { return std::string(common::level_name(s.log_level)); }},
      // Item preparation takes a missing switch as on, the re-mapping as off.
      {"enable_name_mapping",
       [](const S& s) {
         return "prepares " + shown(s.preparation.name_mapping) + ", re-maps " +
                shown(s.type_ids.enabled);
       }},
      {"default_type_id",
       [](const S& s) {
         return shown(s.preparation.default_type_id) + ", configured " +
                shown(s.type_ids.default_configured);
       }},
      {"title_replace_rules",
       [](const S& s) {
         std::vector<std::string> patterns;
         for (const auto& rule : s.validation.titles.rules) patterns.push_back(rule.pattern);
         return shown(patterns);
       }},
      {"filter_keywords", [](const S& s) { return shown(s.validation.filters.keywords); }},
      {"enable_filter", [](const S& s) { return shown(s.validation.filters.rules_enabled); }},
      {"filter_rules",
       [](const S& s) {
         std::vector<std::string> lowered;
         for (const auto& rule : s.validation.filters.rules) lowered.push_back(rule.lower);
         return shown(lowered);
       }},
      {"extra_fields",
       [](const S& s) {
         return std::to_string(s.extra_fields.size()) + " fields" +
                (s.extra_fields.size() < 5 ? " " + shown(s.extra_fields) : "");
       }},
      {"play_from_map",
       [](const S& s) {
         std::vector<std::string> renames;
         for (const auto& [from, to] : s.validation.play_sources.renames) {
           renames.push_back(from + " → " + to);
         }
         std::sort(renames.begin(), renames.end());
         return shown(renames);
       }},
      {"play_from_allow",
       [](const S& s) {
         const auto& allowed = s.validation.play_sources.allowed;
         if (!allowed) return std::string("all");
         std::vector<std::string> codes(allowed->begin(), allowed->end());
         std::sort(codes.begin(), codes.end());
         return shown(codes);
       }},
      {"years", [](const S& s) { return s.validation.years ? s.validation.years->text : "all"; }},
      {"logging", [](const S& s) { return std::string(common::level_name(s.log_level)); }},
      {"collect_urls",
       [](const S& s) {
         std::vector<std::string> names, windows;
         bool named = false, windowed = false;
         for (const auto& entry : s.sources) {
           names.push_back(entry.name);
           named |= !entry.name.empty();
           windows.push_back(entry.hour_window);
           windowed |= !windows.back().empty();
         }
         return std::to_string(s.sources.size()) + " sources, " +
                (s.sources_configured ? "configured" : "not configured") +
                (named ? ", named " + shown(names) : "") +
                (windowed ? ", windows " + shown(windows) : "");
       }},
      {"proxy_pool",
       [](const S& s) {
         return shown(s.proxy_pool_enabled) + ", " +
                pool_setting(s, [](const P& p) { return shown(p.enabled); });
       }},
      {"proxy_pool.enabled",
       [](const S& s) { return pool_setting(s, [](const P& p) { return shown(p.enabled); }); }},
      {"proxy_pool.proxies",
       [](const S& s) { return pool_setting(s, [](const P& p) { return shown(p.proxies); }); }},
      {"proxy_pool.check_interval",
       [](const S& s) {
         return pool_setting(s, [](const P& p) { return shown(p.check_interval); });
       }},
      {"proxy_pool.proxy_source",
       [](const S& s) { return pool_setting(s, [](const P& p) { return shown(p.source); }); }},
      {"proxy_pool.proxy_txt_path",
       [](const S& s) { return pool_setting(s, [](const P& p) { return shown(p.file_path); }); }},
      {"proxy_pool.proxy_api_url",
       [](const S& s) {
         return pool_setting(s, [](const P& p) { return shown(p.endpoint_url); });
       }},
      {"proxy_pool.timeout",
       [](const S& s) {
         return pool_setting(s, [](const P& p) { return shown(p.endpoint_timeout); });
       }},
  };
  return table;
}

struct Row {
  const char* key;       // a top-level key, or "proxy_pool.<key>" inside the pool's section
  const char* value;     // JSON; nullptr: the key is missing
  std::string expected;  // the setting shown, "fails: …", "refused: …" or "stops: …"
  const char* warning = nullptr;
  const char* with = R"({})";  // the rest of the document (JSON)
};

Json document_with(const Row& row) {
  Json document = Json::parse(row.with);
  if (!row.value) return document;
  std::string key = row.key;
  if (auto dot = key.find('.'); dot != std::string::npos) {
    Json& section = document[key.substr(0, dot)];
    if (!section.is_object()) section = Json::object();
    section[key.substr(dot + 1)] = Json::parse(row.value);
  } else {
    document[key] = Json::parse(row.value);
  }
  return document;
}

// The pool switched on, for the values only a pool that is on refuses.
constexpr const char* kPoolOn = R"({"proxy_pool": {"enabled": true}})";
// A pool that is on and asks an endpoint for proxies.
constexpr const char* kPoolAsksAnEndpoint =
    R"({"proxy_pool": {"enabled": true, "proxy_source": "api", "proxy_api_url": "http://p/"}})";
// A notice that can be sent, for the keys beside its URL.
constexpr const char* kNotice = R"({"notify": {"url": "http://n/"}})";

// Sources of each page-size case: a video source, an article source, and a
// video source with its own size.
constexpr const char* kThreeSources =
    R"({"collect_urls": [{"url": "a"}, {"url": "b", "kind": "art"}, {"url": "c", "page_size": 50}]})";

// What reading `document` gives for `key`, or how start-up ends.
std::string read_as(const std::string& key, const Json& document) {
  try {
    return readings().at(key)(config::read_settings(document));
  } catch (const config::RunRefusal& stop) {
    return "stops: " + stop.message();
  } catch (const common::Fatal& refusal) {
    return "refused: " + refusal.message();
  }
}

TEST(SettingsTest, EveryKeyMissingGoodWrongOrOutOfRange) {
  const Row rows[] = {
      {"maccms_url", nullptr, "''"},
      {"maccms_url", R"("http://cms.test/")", "'http://cms.test/'"},
      {"maccms_url", "false", "''"},
      {"api_key", nullptr, "''"},
      {"api_key", R"("PeerPass20240601")", "'PeerPass20240601'"},
      // A number password is sent, and hidden, as its digits.
      {"api_key", "1234567890123456", "'1234567890123456'"},
      {"api_key", "null", "''"},
      {"threads", nullptr, "3"},
      {"threads", "4", "4"},
      {"threads", R"("4")", "4"},
      {"threads", "2.9", "2"},
      {"threads", "true", "1"},
      {"threads", "0", "1"},
      {"threads", "50", "10"},
      {"threads", "1e30", "10"},
      {"threads", "-1e30", "1"},
      {"threads", R"("abc")", "stops: 'threads' 应为整数，而不是文本 'abc'"},
      {"threads", "null", "stops: 'threads' 应为整数，而不是空值"},
      {"min_request_delay", nullptr, "0.5"},
      {"min_request_delay", "1", "1.0"},
      {"min_request_delay", R"("1")", "stops: 'min_request_delay' 应为秒数，而不是文本 '1'"},
      {"min_request_delay", R"("abc")", "refused: 'min_request_delay' 无法转换为数字: abc"},
      {"max_request_delay", nullptr, "2.0"},
      {"max_request_delay", "0", "0.0"},
      {"max_request_delay", "null", "refused: 'max_request_delay' 无法转换为数字: None"},
      {"request_timeout", nullptr, "30.0"},
      {"request_timeout", "5", "5.0"},
      {"request_timeout", "0.5", "0.5"},
      {"request_timeout", R"("5")", "stops: 'request_timeout' 应为大于0的秒数，而不是文本 '5'"},
      {"request_timeout", "0", "stops: 'request_timeout' 应为大于0的秒数，而不是数字 0"},
      {"request_timeout", "-1", "stops: 'request_timeout' 应为大于0的秒数，而不是数字 -1"},
      {"request_timeout", "null", "stops: 'request_timeout' 应为大于0的秒数，而不是空值"},
      {"request_timeout", "[]", "stops: 'request_timeout' 应为大于0的秒数，而不是列表 []"},
      {"form_double_encode", nullptr, "true"},
      {"form_double_encode", "false", "false"},
      {"form_double_encode", R"("false")", "true"},
      {"max_pages", nullptr, "none"},
      {"max_pages", "3", "3"},
      {"max_pages", R"("3")", "3"},
      {"max_pages", "0", "none", "配置问题: 'max_pages' 必须是正整数，不限制页数"},
      {"max_pages", R"("many")", "none", "配置问题: 'max_pages' 必须是正整数，不限制页数"},
      {"post_pause", nullptr, "none"},
      {"post_pause", "[0, 0]", "[0.0, 0.0]"},
      {"post_pause", "[2, 0.5]", "[2.0, 0.5]"},
      {"post_pause", "[0]", "none",
       "配置问题: 'post_pause' 应为 [最短, 最长] 两个不小于 0 的秒数，而不是列表 [0]，"
       "每条数据之后按 min_request_delay/max_request_delay 暂停"},
      {"post_pause", "[-1, 1]", "none",
       "配置问题: 'post_pause' 应为 [最短, 最长] 两个不小于 0 的秒数，而不是列表 [-1, 1]，"
       "每条数据之后按 min_request_delay/max_request_delay 暂停"},
      {"post_pause", R"(["0", 1])", "none",
       "配置问题: 'post_pause' 应为 [最短, 最长] 两个不小于 0 的秒数，而不是列表 ['0', 1]，"
       "每条数据之后按 min_request_delay/max_request_delay 暂停"},
      {"post_pause", "0.5", "none",
       "配置问题: 'post_pause' 应为 [最短, 最长] 两个不小于 0 的秒数，而不是数字 0.5，"
       "每条数据之后按 min_request_delay/max_request_delay 暂停"},
      // A video source, an article source, and a video source with its own.
      {"page_size", nullptr, "[none, none, 50]", nullptr, kThreeSources},
      {"page_size", "100", "[100, none, 50]", nullptr, kThreeSources},
      {"page_size", "1", "[1, none, 50]", nullptr, kThreeSources},
      {"page_size", "0", "[none, none, 50]",
       "配置问题: 'page_size' 应为 1 到 100 的整数，而不是数字 0，按源站默认的每页条数",
       kThreeSources},
      {"page_size", "101", "[none, none, 50]",
       "配置问题: 'page_size' 应为 1 到 100 的整数，而不是数字 101，按源站默认的每页条数",
       kThreeSources},
      {"page_size", R"("100")", "[none, none, 50]",
       "配置问题: 'page_size' 应为 1 到 100 的整数，而不是文本 '100'，按源站默认的每页条数",
       kThreeSources},
      {"page_size", nullptr, "[none, 30]",
       "配置问题: 第 1 个采集源的 'page_size' 已忽略: 苹果CMS的 art 接口不按 pagesize 分页 (只有 "
       "vod 和 manga 接口按它分页)",
       R"({"collect_urls": [{"url": "a", "kind": "art", "page_size": 30},
                            {"url": "b", "kind": "manga", "page_size": 30}]})"},
      {"page_size", "40", "[none]",
       "配置问题: 第 1 个采集源的 'page_size' 应为 1 到 100 的整数，而不是数字 "
       "2.5，按源站默认的每页条数",
       R"({"collect_urls": [{"url": "a", "page_size": 2.5}]})"},
      {"post_retries", nullptr, "5"},
      {"post_retries", "0", "0"},
      {"post_retries", "2", "2"},
      {"post_retries", "1e12", "5", "配置问题: 'post_retries' 必须是非负整数，使用默认值 5"},
      {"post_retries", "-1", "5", "配置问题: 'post_retries' 必须是非负整数，使用默认值 5"},
      {"post_retries", "2.5", "5", "配置问题: 'post_retries' 必须是非负整数，使用默认值 5"},
      {"site_outage_wait", nullptr, "300.0"},
      {"site_outage_wait", "2.5", "2.5"},
      {"site_outage_wait", "1e12", "1000000000.0"},
      {"site_outage_wait", R"("60")", "300.0",
       "配置问题: 'site_outage_wait' 必须是非负数，使用默认值 300"},
      {"four_byte_chars", nullptr, "0"},
      {"four_byte_chars", R"("strip")", "1"},
      {"four_byte_chars", R"("keep")", "2"},
      {"four_byte_chars", R"("auto")", "0"},
      {"four_byte_chars", R"("Strip")", "0",
       "配置问题: 'four_byte_chars' 必须是 \"auto\"、\"strip\" 或 \"keep\"，使用默认值 auto"},
      {"four_byte_chars", "true", "0",
       "配置问题: 'four_byte_chars' 必须是 \"auto\"、\"strip\" 或 \"keep\"，使用默认值 auto"},
      {"use_proxy", nullptr, "false"},
      {"use_proxy", R"("no")", "true"},
      {"check_update", nullptr, "true"},
      {"check_update", R"("false")", "true"},
      {"check_update", "0", "false"},
      {"show_ad", nullptr, "true"},
      {"show_ad", "null", "false"},
      {"state_file", nullptr, "beside the configuration"},
      {"state_file", R"("/var/lib/collector/site.state.json")",
       "'/var/lib/collector/site.state.json'"},
      {"state_file", R"("")", "''"},
      {"state_file", "null", "beside the configuration"},
      {"state_file", "false", "beside the configuration",
       "配置问题: 'state_file' 应为文件路径文本，而不是布尔值，使用默认位置"},
      {"notify", nullptr, "none"},
      {"notify", R"({"url": "https://hook.test/?key=k"})", "'https://hook.test/?key=k'"},
      {"notify", R"({"url": "hook.test"})", "none",
       "配置问题: 'notify.url' 应为 http:// 或 https:// 地址，不发送运行通知"},
      {"notify.url", R"("https://hook.test/")", "'https://hook.test/', json, always"},
      {"notify.url", "5", "none",
       "配置问题: 'notify.url' 应为 http:// 或 https:// 地址，不发送运行通知"},
      {"notify.format", R"("chat")", "'http://n/', chat, always", nullptr, kNotice},
      {"notify.format", R"("xml")", "none",
       "配置问题: 'notify.format' 应为 \"json\"、\"chat\"、\"wecom\"、\"dingtalk\"、\"feishu\" 或 "
       "\"telegram\"，不发送运行通知",
       kNotice},
      {"notify.format", R"("dingtalk")", "'http://n/', dingtalk, always", nullptr, kNotice},
      {"notify.format", R"("telegram")", "none",
       "配置问题: 'notify.chat_id' 应为 Telegram 的聊天 ID (整数或文本)，不发送运行通知", kNotice},
      {"notify.on", R"("problems")", "'http://n/', json, on problems", nullptr, kNotice},
      {"notify.on", R"("never")", "none",
       "配置问题: 'notify.on' 应为 \"always\" 或 \"problems\"，不发送运行通知", kNotice},
      {"notify.secret", nullptr, "''", nullptr, kNotice},
      {"notify.secret", R"("SEC1")", "'SEC1'", nullptr, kNotice},
      {"notify.secret", "1", "none", "配置问题: 'notify.secret' 应为文本，不发送运行通知", kNotice},
      {"notify.chat_id", nullptr, "null", nullptr, kNotice},
      {"notify.chat_id", "-100", "-100", nullptr, kNotice},
      {"notify.chat_id", R"("@channel")", R"("@channel")", nullptr, kNotice},
      {"name", nullptr, "''", nullptr, kNotice},
      {"name", R"("夜间")", "'夜间'", nullptr, kNotice},
      {"name", "5", "''", "配置问题: 'name' 应为文本，运行通知使用配置文件名", kNotice},
      {"logging.level", R"("WARNING")", "WARNING"},
      {"logging.level", R"("warning")", "WARNING"},
      {"logging.level", "null", "refused: 'logging.level' 应为文本，而不是空值"},
      {"enable_name_mapping", nullptr, "prepares true, re-maps false"},
      {"enable_name_mapping", "true", "prepares true, re-maps true"},
      {"enable_name_mapping", R"("false")", "prepares true, re-maps true"},
      {"enable_name_mapping", "0", "prepares false, re-maps false"},
      {"default_type_id", nullptr, "0, configured false"},
      {"default_type_id", "7", "7, configured true"},
      {"default_type_id", R"("0")", "0, configured true"},
      {"default_type_id", "0", "0, configured false"},
      // Unused while the re-mapping is off.
      {"default_type_id", R"("abc")", "0, configured true"},
      {"title_replace_rules", nullptr, "[]"},
      {"title_replace_rules", R"({"HD$": "", "": "x", "a": null})", "['HD$']"},
      {"title_replace_rules", "[]", "[]"},
      {"filter_keywords", nullptr, "[]"},
      {"filter_keywords", R"(["预告", "花絮"])", "['预告', '花絮']"},
      {"filter_keywords", R"("预告")", "['预告']"},
      {"filter_keywords", R"(["预告", 1])", "stops: 过滤关键词 应为文本，而不是数字 1"},
      {"filter_keywords", "5", "stops: 'filter_keywords' 应为文本列表，而不是数字 5"},
      {"enable_filter", nullptr, "false"},
      {"enable_filter", R"("no")", "true"},
      {"filter_rules", nullptr, "[]"},
      // Entries that are not set are left out.
      {"filter_rules", R"(["HD", null, ""])", "['hd']"},
      // Checked only while they are on.
      {"filter_rules", "{}", "[]"},
      {"filter_rules", "{}", "stops: 'filter_rules' 应为文本列表，而不是对象 {}", nullptr,
       R"({"enable_filter": true})"},
      {"extra_fields", nullptr, "28 fields"},
      {"extra_fields", "[]", "0 fields []"},
      {"extra_fields", R"(["vod_lang", 5])", "1 fields ['vod_lang']"},
      {"extra_fields", R"("vod_lang")", "28 fields"},
      {"play_from_map", nullptr, "[]"},
      {"play_from_map", R"({"ckm3u8": "m3u8", "x": 5})", "['ckm3u8 → m3u8']"},
      {"play_from_map", "[]", "[]"},
      {"play_from_allow", nullptr, "all"},
      {"play_from_allow", "[]", "all"},
      {"play_from_allow", R"(["m3u8", 5])", "['m3u8']"},
      {"play_from_allow", "[5]", "[]"},
      {"years", nullptr, "all"},
      {"years", R"(" 2015- ")", "2015-"},
      {"years", "2019", "2019"},
      {"years", R"("2020-2015")", "all",
       "配置问题: 'years' 应为 \"2015-\"、\"-2020\"、\"2018-2022\" 或一个年份，而不是文本 "
       "'2020-2015'，已忽略"},
      {"logging", nullptr, "INFO"},
      {"logging", R"({"level": "debug"})", "DEBUG"},
      {"logging", R"({"level": "verbose"})", "INFO"},
      {"logging", R"({})", "INFO"},
      {"logging", R"("debug")", "refused: 'logging' 应为对象，而不是文本"},
      {"logging", R"({"level": 10})", "refused: 'logging.level' 应为文本，而不是数字"},
      {"collect_urls", nullptr, "0 sources, not configured"},
      {"collect_urls", R"([{"url": "http://a/"}, {}])", "2 sources, configured"},
      // A name given twice names neither source.
      {"collect_urls",
       R"([{"url": "http://a/", "name": "甲"}, {"url": "http://b/", "name": "甲"},
           {"url": "http://c/", "name": "乙"}])",
       "3 sources, configured, named ['', '', '乙']",
       "配置问题: 采集源名称 '甲' 被多个采集源使用，忽略此名称"},
      // Hours that are no number run the source without a window.
      {"collect_urls",
       R"([{"url": "http://a/", "hours": "24"}, {"url": "http://b/", "hours": 6},
           {"url": "http://c/", "hours": "auto"}])",
       "3 sources, configured, windows ['', '6', '']",
       "配置问题: 第 1 个采集源的 'hours' 应为小时数或 \"auto\"，而不是文本，不限制时间窗口"},
      {"collect_urls", "[]", "0 sources, not configured"},
      {"collect_urls", R"("")", "0 sources, not configured"},
      {"collect_urls", "null", "refused: 'collect_urls' 应为列表，而不是空值"},
      {"collect_urls", R"("http://a/")", "refused: 'collect_urls' 应为列表，而不是文本"},
      {"collect_urls", "[1]", "refused: 'collect_urls' 中的每一项都应为对象，而这一项是数字"},
      {"proxy_pool", nullptr, "false, false"},
      {"proxy_pool", R"({"enabled": "yes"})", "true, true"},
      {"proxy_pool", "[]", "refused: 'proxy_pool' 应为对象，而不是列表"},
      {"proxy_pool", "null", "refused: 'proxy_pool' 应为对象，而不是空值"},
      {"proxy_pool.enabled", nullptr, "false"},
      {"proxy_pool.enabled", R"("no")", "true"},
      {"proxy_pool.enabled", "0", "false"},
      {"proxy_pool.proxies", nullptr, "[]"},
      {"proxy_pool.proxies", R"(["a:1", 5, null, "b:2"])", "['a:1', 'b:2']"},
      {"proxy_pool.proxies", R"("a:1")", "[]"},
      {"proxy_pool.proxies", R"(["a:1", []])", "refused: 代理应为文本，而不是列表", nullptr,
       kPoolOn},
      {"proxy_pool.proxies", R"([{}])", "refused: 代理应为文本，而不是对象", nullptr, kPoolOn},
      // A pool that is off never uses them.
      {"proxy_pool.proxies", R"(["a:1", []])", "[]"},
      {"proxy_pool.check_interval", nullptr, "3600.0"},
      {"proxy_pool.check_interval", "60", "60.0"},
      {"proxy_pool.check_interval", R"("60")", "refused: 'check_interval' 应为秒数，而不是文本",
       nullptr, kPoolOn},
      {"proxy_pool.check_interval", "null", "refused: 'check_interval' 应为秒数，而不是空值",
       nullptr, kPoolOn},
      {"proxy_pool.check_interval", "null", "3600.0"},
      {"proxy_pool.proxy_source", nullptr, "none"},
      {"proxy_pool.proxy_source", R"("txt")", "file"},
      {"proxy_pool.proxy_source", R"("api")", "endpoint"},
      {"proxy_pool.proxy_source", R"("TXT")", "none"},
      {"proxy_pool.proxy_txt_path", nullptr, "'proxies.txt'"},
      {"proxy_pool.proxy_txt_path", R"("/etc/proxies")", "'/etc/proxies'"},
      {"proxy_pool.proxy_txt_path", "null", "''"},
      {"proxy_pool.proxy_txt_path", "5", "'5'"},
      {"proxy_pool.proxy_api_url", nullptr, "''"},
      {"proxy_pool.proxy_api_url", R"("http://p.test/")", "'http://p.test/'"},
      {"proxy_pool.timeout", nullptr, "10.0"},
      {"proxy_pool.timeout", "2.5", "2.5"},
      {"proxy_pool.timeout", R"("10")", "refused: 'timeout' 应为大于0的秒数，而不是文本 '10'",
       nullptr, kPoolAsksAnEndpoint},
      {"proxy_pool.timeout", "true", "refused: 'timeout' 应为大于0的秒数，而不是布尔值 True",
       nullptr, kPoolAsksAnEndpoint},
      {"proxy_pool.timeout", "0", "refused: 'timeout' 应为大于0的秒数，而不是数字 0", nullptr,
       kPoolAsksAnEndpoint},
      // A pool that asks no endpoint never uses it.
      {"proxy_pool.timeout", "0", "10.0", nullptr, kPoolOn},
  };
  for (const Row& row : rows) {
    const std::string label = std::string(row.key) + " = " + (row.value ? row.value : "(missing)");
    LogCapture logs;
    EXPECT_EQ(read_as(row.key, document_with(row)), row.expected) << label;
    std::vector<std::string> warnings = logs.messages(Level::kWarning);
    if (row.warning) {
      EXPECT_EQ(warnings, std::vector<std::string>{row.warning}) << label;
    } else {
      EXPECT_TRUE(warnings.empty()) << label << ": " << warnings.front();
    }
  }
}

// Start-up refusals that depend on more than one key, and which of several
// is told: a refusal of start-up before a value no run can go on with, and
// of those the one a run met first.
TEST(SettingsTest, RefusalsThatDependOnOtherKeys) {
  struct Case {
    const char* document;
    std::string expected;  // "stops: …", "refused: …", or "" for none
  } cases[] = {
      // The re-mapping of type ids is on only with the switch set.
      {R"({"enable_name_mapping": true, "default_type_id": "abc"})",
       "stops: 'default_type_id' 应为整数，而不是文本 'abc'"},
      {R"({"enable_name_mapping": true, "default_type_id": null})",
       "stops: 'default_type_id' 应为整数，而不是空值"},
      {R"({"default_type_id": "abc"})", ""},
      {R"({"enable_name_mapping": true, "default_type_id": " 12 "})", ""},
      // A source's own default, the same way.
      {R"({"enable_name_mapping": true, "collect_urls": [{"url": "a"}, {"default_type_id": "x"}]})",
       "stops: 'default_type_id' 应为整数，而不是文本 'x'"},
      {R"({"collect_urls": [{"url": "a", "default_type_id": "x"}]})", ""},
      {R"({"threads": "four", "request_timeout": 0, "min_request_delay": "1"})",
       "stops: 'threads' 应为整数，而不是文本 'four'"},
      {R"({"filter_keywords": [1], "request_timeout": 0, "enable_name_mapping": true,
           "default_type_id": "x"})",
       "stops: 过滤关键词 应为文本，而不是数字 1"},
      {R"({"request_timeout": 0, "min_request_delay": "1"})",
       "stops: 'request_timeout' 应为大于0的秒数，而不是数字 0"},
      {R"({"threads": "four", "proxy_pool": []})", "refused: 'proxy_pool' 应为对象，而不是列表"},
      // Refused at once, as before: what follows is not read.
      {R"({"threads": "four", "logging": "debug"})", "refused: 'logging' 应为对象，而不是文本"},
  };
  for (const Case& c : cases) {
    LogCapture logs;
    std::string result;
    try {
      config::read_settings(Json::parse(c.document));
    } catch (const config::RunRefusal& stop) {
      result = "stops: " + stop.message();
    } catch (const common::Fatal& refusal) {
      result = "refused: " + refusal.message();
    }
    EXPECT_EQ(result, c.expected) << c.document;
  }
}

// A default the table gives as a JSON value is the one the code keeps for a
// missing key: writing it gives the settings of leaving it out.
TEST(SettingsTest, TheTablesDefaultsAreTheCodes) {
  int compared = 0;
  for (const auto& [key, reading] : readings()) {
    const auto dot = key.find('.');
    const config::KeyRow* row =
        dot == std::string::npos
            ? config::find_key(config::Level::kTop, key)
            : config::find_key(config::Level::kInside, key.substr(dot + 1), key.substr(0, dot));
    ASSERT_TRUE(row) << key;
    const std::string value(row->default_value);
    if (value == "on" || value == "off" || value == "none" || value == "required" ||
        value == "described") {
      continue;
    }
    Json written = Json::object();
    const Json parsed = Json::parse(value);
    if (dot == std::string::npos) {
      written[key] = parsed;
    } else {
      written[key.substr(0, dot)][key.substr(dot + 1)] = parsed;
    }
    LogCapture logs;
    EXPECT_EQ(read_as(key, written), read_as(key, Json::object())) << key << " = " << value;
    ++compared;
  }
  EXPECT_GE(compared, 10);
}

// Every key of the configuration table has its readings above, but those
// the settings do not hold: the category mapping is the configuration
// check's (config_check_test), `bind` reads its own two, and a source's keys
// are read into its entry (source_entry_test) and its own rules
// (source_settings_test).
TEST(SettingsTest, EveryKeyOfTheTableIsReadHere) {
  const std::set<std::string> elsewhere = {"category_mapping", "target_categories",
                                           "category_synonyms"};
  for (const config::KeyRow& row : config::config_keys()) {
    if (row.level == config::Level::kSource) continue;
    const std::string key = row.section.empty()
                                ? std::string(row.key)
                                : std::string(row.section) + "." + std::string(row.key);
    EXPECT_TRUE(readings().contains(key) || elsewhere.contains(key)) << key;
  }
}

}  // namespace
