/*
 * Builds the URL that asks a site for its category list and decodes the reply, JSON or XML, into a
 * ClassListPage. decode_class_list picks the format from the first characters, and both decoders
 * fill the categories before count_records runs, since that step looks up ids among them.
 * video_categories then combines the two formats' results by id. Unusable replies leave as
 * common::Failure with a message for the operator.
 */
#include "source/class_list.h"

#include <algorithm>
#include <optional>

#include "common/failure.h"
#include "common/json.h"
#include "common/text.h"
#include "common/values.h"
#include "source/xml_feed.h"

namespace source {

using common::Json;

namespace {

// Query parameters that choose records or their form, not the site.
bool chooses_records(std::string_view parameter) {
  // A parameter without "=" is compared whole, because substr accepts npos as a length. The
  // comparison is case-sensitive.
  std::string_view name = parameter.substr(0, parameter.find('='));
  return name == "ac" || name == "at" || name == "pg" || name == "h" || name == "ids" ||
         name == "pagesize" || name == "t" || name == "wd";
}

// Accepts 12 as well as " 12 ", so ids may come as numbers or as text. Fractions, booleans, null
// and a missing member's null default all give nullopt.
std::optional<std::int64_t> whole_number(const Json& value) {
  if (value.is_number_integer()) return value.get<std::int64_t>();
  if (value.is_string())
    return common::text_to_integer(common::trim_view(value.get<std::string>()));
  return std::nullopt;
}

// The pointer refers into `reply`, which must outlive it. A top-level `class` wins over one under
// `data` even when it is not a list; the caller checks that.
const Json* class_member(const Json& reply) {
  if (!reply.is_object()) return nullptr;
  if (reply.contains("class")) return &reply["class"];
  if (reply.contains("data") && reply["data"].is_object() && reply["data"].contains("class")) {
    return &reply["data"]["class"];
  }
  return nullptr;
}

FeedCategory json_category(const Json& entry, std::size_t position) {
  std::optional<std::int64_t> id =
      entry.is_object() ? whole_number(common::member_or(entry, "type_id", Json())) : std::nullopt;
  const Json name = entry.is_object() ? common::member_or(entry, "type_name", Json()) : Json();
  // The name is trimmed for this test only; the category stores it as the site wrote it. The
  // message counts from 1, so position 0 is reported as item 1.
  if (!id || !name.is_string() || common::trim_view(name.get<std::string>()).empty()) {
    throw common::Failure(common::FailureKind::kForm,
                          "class 的第 " + std::to_string(position + 1) +
                              " 项缺少 type_id 或 type_name: " + common::dump_json_line(entry));
  }
  FeedCategory category{*id, 0, name.get<std::string>()};
  // A missing or unreadable type_pid is no error and leaves the parent at 0.
  if (auto parent = whole_number(common::member_or(entry, "type_pid", Json()))) {
    category.parent = *parent;
  }
  return category;
}

void count_records(const Json& items, ClassListPage& page) {
  if (!items.is_array()) return;
  for (const Json& item : items) {
    if (!item.is_object()) continue;
    const Json name = common::member_or(item, "type_name", Json());
    if (name.is_string()) {
      // A name in the record is counted as it stands, even if no category bears it. The id is used
      // only for records without a textual name.
      ++page.records_by_name[name.get<std::string>()];
      continue;
    }
    auto id = whole_number(common::member_or(item, "type_id", Json()));
    for (const FeedCategory& category : page.categories) {
      // The loop does not stop at the first match, so categories sharing an id each get the record
      // counted. A record whose id is unknown is dropped.
      if (id && category.id == *id) ++page.records_by_name[category.name];
    }
  }
}

ClassListPage decode_json_list(const Json& reply) {
  // A saved list may be the `class` entries alone.
  const Json* list = reply.is_array() ? &reply : class_member(reply);
  if (!list) throw common::Failure(common::FailureKind::kForm, "回复中没有 class 分类列表");
  if (!list->is_array()) {
    throw common::Failure(common::FailureKind::kForm,
                          "class 不是列表，而是" + common::kind_words(*list));
  }
  ClassListPage page;
  for (std::size_t position = 0; position < list->size(); ++position) {
    const Json& entry = (*list)[position];
    FeedCategory category = json_category(entry, position);
    // An entry without type_mid counts as module 1, and one whose value is not a whole number
    // stays among the categories too. A type_mid of 2 or "2" sends just the name to other_modules.
    auto module = whole_number(common::member_or(entry, "type_mid", Json(1)));
    if (module && *module != 1) {
      page.other_modules.push_back(std::move(category.name));
    } else {
      page.categories.push_back(std::move(category));
    }
  }
  count_records(common::member_or(reply, "list", Json()), page);
  return page;
}

ClassListPage decode_xml_list(std::string_view body) {
  ClassListPage page;
  try {
    XmlFeedWithClasses read = decode_xml_feed_with_classes(body);
    for (XmlCategory& entry : read.categories) {
      auto id = common::text_to_integer(common::trim_view(entry.id));
      if (!id || common::trim_view(entry.name).empty()) {
        throw common::Failure(common::FailureKind::kForm,
                              "<class> 中有一项缺少 id 或名称: id=\"" + entry.id + "\"");
      }
      // The parent is fixed at 0 here, and the name is moved out of `read`, which is not needed
      // for the counting below.
      page.categories.push_back({*id, 0, std::move(entry.name)});
    }
    count_records(read.feed["list"], page);
  } catch (const common::Failure& failure) {
    // Only syntax failures get the XML prefix; others, such as the missing id or name thrown
    // above, pass through unchanged.
    if (failure.kind() != common::FailureKind::kSyntax) throw;
    throw common::Failure(common::FailureKind::kSyntax, "XML 格式错误: " + failure.message());
  }
  // An XML reply without categories is an error, whereas an empty JSON list is returned as an
  // empty page.
  if (page.categories.empty())
    throw common::Failure(common::FailureKind::kForm, "XML 中没有 <class> 分类列表");
  return page;
}

}  // namespace

std::string class_list_url(std::string_view feed_url, bool xml) {
  // "/api?ac=detail&pg=2&key=7" keeps only key=7 and becomes "/api?ac=list&key=7", with "&at=xml"
  // added for XML. Without a "?", query is npos and substr takes the whole URL.
  std::size_t query = feed_url.find('?');
  std::string url(feed_url.substr(0, query));
  std::vector<std::string> kept;
  if (query != std::string_view::npos) {
    for (const std::string& parameter : common::split(feed_url.substr(query + 1), "&")) {
      if (!parameter.empty() && !chooses_records(parameter)) kept.push_back(parameter);
    }
  }
  // Any `ac` or `at` of the feed URL was filtered out above, so neither can appear twice.
  kept.insert(kept.begin(), "ac=list");
  if (xml) kept.push_back("at=xml");
  return url + "?" + common::join(kept, "&");
}

ClassListPage decode_class_list(std::string_view body) {
  std::string_view text = common::trim_view(body);
  if (text == "closed")
    throw common::Failure(common::FailureKind::kForm, "站点的采集接口已关闭 (回复 closed)");
  // XML is recognised by its opening characters, after trimming; anything else must parse as JSON.
  if (text.starts_with("<?xml") || text.starts_with("<rss")) return decode_xml_list(text);
  Json reply;
  if (!common::try_parse_json(text, reply)) {
    throw common::Failure(common::FailureKind::kForm,
                          "回复既不是JSON也不是XML: " + common::first_chars(text, 80));
  }
  return decode_json_list(reply);
}

std::vector<FeedCategory> video_categories(const std::vector<FeedCategory>& json,
                                           const std::vector<FeedCategory>& xml,
                                           std::vector<std::string>& other_modules) {
  std::vector<FeedCategory> videos;
  for (const FeedCategory& category : json) {
    // Only ids are compared; order, names and parents come from `json`. With ids 1, 2, 5 in `json`
    // and 1, 5 in `xml`, 1 and 5 are kept and the name of 2 goes to other_modules. An id found in
    // `xml` alone is ignored.
    bool listed = std::any_of(xml.begin(), xml.end(),
                              [&](const FeedCategory& entry) { return entry.id == category.id; });
    if (listed) {
      videos.push_back(category);
    } else {
      other_modules.push_back(category.name);
    }
  }
  return videos;
}

}  // namespace source
