/*
 * Turns replies already fetched, and the category mapping, into verdicts and texts for the
 * operator; nothing here sends a request or prints. On the feed side, a page probe collects
 * category names, a name gets a verdict from the mapping rules, and that verdict is the input for
 * working out the id a run would post, since the import may map it once more. On the receiving
 * side, the reply to a post without a password and the length of the password are judged
 * separately. No state is kept between calls.
 */
#include "commands/setup_check.h"

#include <algorithm>

#include "cms/reply_verdict.h"
#include "cms/type_id.h"
#include "common/json.h"
#include "common/text.h"
#include "common/values.h"
#include "process/category_mapping.h"
#include "source/feed_decoding.h"
#include "source/feed_fetch.h"
#include "source/pagination.h"

namespace commands {

using common::Json;

namespace {

// The site refuses a receive password shorter than this (code 3003).
constexpr std::size_t kShortestPass = 16;

void add_name(std::vector<std::string>& names, const Json& value) {
  // A missing `type_name` arrives here as null, the callers' fallback, and is dropped with empty
  // texts and non-text values. The linear search keeps names in first-seen order.
  if (!value.is_string() || value.get<std::string>().empty()) return;
  const std::string& name = value.get_ref<const std::string&>();
  if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
}

// `class` of a feed: a list of {type_id, type_name} objects, or one text.
void add_class_names(std::vector<std::string>& names, const Json& decoded) {
  const Json* holder = &decoded;
  // A top-level `class` wins; `data` is searched only when there is none, and a feed with neither
  // adds no names.
  if (!source::has_member(decoded, "class") && source::has_member(decoded, "data")) {
    holder = &source::member_of(decoded, "data");
  }
  if (!source::has_member(*holder, "class")) return;
  const Json& category = source::member_of(*holder, "class");
  if (category.is_array()) {
    for (const Json& entry : category) {
      if (entry.is_object()) add_name(names, common::member_or(entry, "type_name", Json()));
    }
  } else {
    add_name(names, category);
  }
}

// Counts UTF-8 code points by skipping continuation bytes (10xxxxxx), so 密码ab is 8 bytes but 4
// characters.
std::size_t characters(const std::string& text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

}  // namespace

PageProbe probe_page(const net::Response& response) {
  PageProbe probe;
  if (response.failed()) {
    probe.status = "请求失败: " + response.error->message;
    return probe;
  }
  probe.status = "HTTP " + std::to_string(response.status);
  if (response.status != 200) return probe;
  std::string text = response.text();
  // Tested before decoding, so that the operator reads the real reason and not a complaint about
  // the format.
  if (common::trim_view(text) == "closed") {
    probe.status += "，接口未开启(站点返回 closed)";
    return probe;
  }
  std::optional<Json> decoded = source::decode_feed_text(text);
  if (!decoded) {
    probe.status += "，内容既不是JSON也不是XML";
    return probe;
  }
  probe.format = common::trim_view(text).starts_with("<?xml") ? "XML" : "JSON";
  try {
    source::FoundList found = source::find_list(*decoded);
    if (found.items) {
      probe.items = static_cast<std::int64_t>(found.items->size());
      for (const Json& item : *found.items) {
        if (!item.is_object()) continue;
        const Json& name = common::member_or(item, "type_name", Json());
        add_name(probe.categories, name);
        add_name(probe.filed, name);
      }
      probe.empty_list = found.items->empty();
    }
    // Runs after the records have been counted: if a member here or below throws, the items and
    // names already stored survive the catch.
    add_class_names(probe.categories, *decoded);
    if (const Json* page = source::page_object(*decoded)) {
      if (auto count = common::to_integer(common::member_or(*page, "pagecount", Json()))) {
        probe.page_count = *count;
      }
      probe.limit = common::to_integer(common::member_or(*page, "limit", Json()));
    }
  } catch (const std::exception&) {
    // A page whose members cannot be read shows what was found so far.
  }
  // Computed after the catch, so a list found before an exception still counts as answered.
  probe.answered = probe.items > 0 || probe.empty_list;
  if (probe.empty_list) {
    probe.status += "，无新数据 (列表为空)";
  } else if (!probe.answered) {
    probe.status += "，页面中没有数据列表";
  }
  return probe;
}

CategoryVerdict category_verdict(const std::string& name, const process::CategoryMapping& mapping,
                                 std::int64_t default_type_id) {
  CategoryVerdict verdict{name, default_type_id, "none → default", false};
  if (mapping.empty()) return verdict;
  // The rules get a record holding nothing but the name, so the verdict rests on the name alone.
  if (auto match = process::map_category_with_rule(
          {process::kDefaultKind, Json{{"type_name", name}}}, mapping)) {
    verdict.type_id = match->id;
    verdict.rule = process::rule_name(match->rule);
    verdict.mapped = true;
  }
  return verdict;
}

PostedTypeId posted_type_id(const CategoryVerdict& verdict, std::int64_t default_type_id,
                            const cms::TypeIdRules& type_ids,
                            const process::CategoryMapping& mapping) {
  PostedTypeId posted{default_type_id, false};
  // With default 5, a verdict mapped to 8 starts as 8, mapped; one mapped to 0 starts as 5,
  // unmapped.
  if (verdict.mapped && verdict.type_id > 0) posted = {verdict.type_id, true};
  process::Record record(process::kDefaultKind,
                         Json{{"type_name", verdict.name}, {"type_id", posted.id}});
  cms::remap_type_id(record, type_ids, mapping);
  const std::int64_t remapped = cms::final_type_id(record).value_or(0);
  // An unchanged id keeps its earlier flag. A changed one counts as mapped only if the mapping
  // finds the name itself; a record left without a final id yields 0.
  if (remapped != posted.id) posted = {remapped, mapping.find(verdict.name).has_value()};
  return posted;
}

ReceiveVerdict judge_receive_probe(const net::Response& response) {
  using Form = cms::ReplyVerdict::Form;
  cms::ReplyVerdict reply = cms::read_probe_reply(response);
  // The checks run from the outside in: `error` is read only for an unanswered request, and the
  // code only once the form shows that the reply has one.
  if (reply.kind == cms::ReplyVerdict::Kind::kUnanswered) {
    return {false, "无法连接: " + reply.error->message +
                       " — 请检查 maccms_url 的地址和端口、HTTPS证书、代理，以及站点是否在运行"};
  }
  if (reply.form == Form::kStatus) {
    return {false, "HTTP " + std::to_string(reply.status) +
                       " — 请检查 maccms_url 是否是苹果CMS站点的根地址 (接口为 "
                       "api.php/receive/vod)"};
  }
  if (reply.form != Form::kCodeOne && reply.form != Form::kOtherCode) {
    return {false, "返回的不是JSON (可能是网页或错误页) — 请检查 maccms_url 是否指向苹果CMS站点"};
  }
  std::string answer = common::text_form(reply.code) + " " + reply.message;
  switch (cms::api_state(reply)) {
    case cms::ApiState::kOpen:
      return {true, answer + " — 接收接口已开启并可以访问"};
    case cms::ApiState::kClosed:
      return {false, answer + " — 接收接口已关闭，请在苹果CMS后台的采集参数设置中开启入库接口"};
    case cms::ApiState::kOther:
      break;
  }
  return {false, answer + " — 不是接收接口对无密码请求的预期回复 (3002)，请检查 maccms_url"};
}

std::optional<std::string> api_key_warning(const std::string& api_key) {
  std::size_t length = characters(api_key);
  // Exactly 16 characters pass; 15 give the warning.
  if (length >= kShortestPass) return std::nullopt;
  return "api_key 只有 " + std::to_string(length) +
         " 个字符，站点会拒绝短于16个字符的密码 (代码3003)";
}

std::string mapping_snippet(const process::CategoryMapping& mapping,
                            const std::vector<std::string>& unmapped,
                            std::int64_t default_type_id) {
  Json snippet = mapping.to_json();
  for (const std::string& name : unmapped) {
    // Names already in the mapping keep their ids, and a repeated name is added once. With 动作 at 1
    // and default 20, unmapped 动作 and 喜剧 leave 动作 at 1 and append 喜剧 at 20.
    if (!snippet.contains(name)) snippet[name] = default_type_id;
  }
  std::string body = common::dump_json_indented(snippet);
  return "\"category_mapping\": " + body;
}

}  // namespace commands
