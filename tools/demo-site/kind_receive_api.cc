/*
 * Answers posts for one module by checking the fields, looking for a stored duplicate, and then
 * updating it or adding a new record. rules_of() supplies what differs between kinds as data, and
 * receive() applies it, with separate branches for roles, manga and categories. The checks run
 * before the lock is taken; the search, update and insertion share one hold of it, so two equal
 * posts at the same time cannot both be added. The first failed check decides the reply.
 */
#include "kind_receive_api.h"

#include <utility>

namespace demo {

namespace {

using Fields = std::map<std::string, std::string>;

std::string field(const Fields& fields, const std::string& name) {
  auto it = fields.find(name);
  return it == fields.end() ? "" : it->second;
}

// PHP's empty() of a received text.
bool empty(const Fields& fields, const std::string& name) {
  std::string value = field(fields, name);
  return value.empty() || value == "0";
}

std::string reply(int code, const std::string& msg) {
  return Json{{"code", code}, {"msg", msg}}.dump(-1, ' ', false);
}

// What one module requires, how it finds a duplicate and what an update
// may change (MacCMS's default `collect.<kind>` settings).
struct Rules {
  const char* name_missing;
  std::vector<std::pair<std::string, std::string>> required;  // field, refusal
  std::vector<std::string> same;     // fields that make a record a duplicate
  std::vector<std::string> updated;  // fields an update compares and stores
  std::vector<std::string> columns;  // NOT NULL columns without a default
};

Rules rules_of(const std::string& kind) {
  if (kind == "art") {
    return {"名称必须err", {}, {"art_name", "type_id"}, {"art_content", "art_pic"}, {}};
  }
  if (kind == "manga") {
    return {"名称必须err", {}, {"manga_name"}, {}, {"manga_play_from"}};
  }
  if (kind == "actor") {
    return {"演员名必须err",
            {{"actor_sex", "性别必须err"}},
            {"actor_name"},
            {"actor_content", "actor_blurb", "actor_remarks"},
            {"actor_content", "actor_pic"}};
  }
  // Reached for role, and for any kind not matched above.
  return {"角色名必须err",
          {{"role_actor", "演员名必须err"}},
          {"role_name", "role_actor", "vod_name"},
          {"role_content", "role_remarks", "role_pic"},
          {"role_content", "role_pic"}};
}

bool has_categories(const std::string& kind) { return kind != "role"; }

// Manga chapter groups: a group whose source name is new is appended.
bool append_new_chapter_groups(Json& record, const Fields& fields) {
  std::string from = record.value("manga_play_from", "");
  std::string urls = record.value("manga_play_url", "");
  std::string posted = field(fields, "manga_play_from");
  // Wrapping both sides in $$$ makes only whole names match: with ab$$$c stored, posting a is new,
  // while posting c changes nothing.
  if (posted.empty() || ("$$$" + from + "$$$").find("$$$" + posted + "$$$") != std::string::npos) {
    return false;
  }
  record["manga_play_from"] = from.empty() ? posted : from + "$$$" + posted;
  std::string posted_urls = field(fields, "manga_play_url");
  record["manga_play_url"] = urls.empty() ? posted_urls : urls + "$$$" + posted_urls;
  return true;
}

}  // namespace

KindReceiveApi::KindReceiveApi(std::string kind, std::string pass,
                               std::function<bool(const std::string&)> video_known)
    : kind_(std::move(kind)), pass_(std::move(pass)), video_known_(std::move(video_known)) {}

std::string KindReceiveApi::receive(const Fields& fields) {
  const Rules rules = rules_of(kind_);
  const std::string name_field = kind_ + "_name";
  const std::string name = field(fields, name_field);
  // The password is checked first, so a wrong one gets the same reply whatever else was posted.
  if (field(fields, "pass") != pass_) return reply(3002, "非法使用err");
  if (empty(fields, name_field)) return reply(2001, rules.name_missing);
  for (const auto& [required, refusal] : rules.required) {
    if (empty(fields, required)) return reply(2002, refusal);
  }
  // A type_name alone gets past this test but is refused at the later one, which wants a type_id.
  if (has_categories(kind_) && empty(fields, "type_id") && empty(fields, "type_name")) {
    return reply(kind_ == "actor" ? 2003 : 2002, "分类名称和分类ID至少填写一项err");
  }
  if (kind_ == "role") {
    if (empty(fields, "vod_name") && empty(fields, "douban_id")) {
      return reply(2003, "关联数据名vod_name或豆瓣编号douban_id至少填写一项err");
    }
    // A douban_id alone passes the test above and stops here, because the lookup below goes by
    // name.
    if (empty(fields, "vod_name")) {
      return reply(1001, name + " 数据不完整role_name,role_actor,vod_name必须，跳过err。");
    }
    // The callback runs before mutex_ is taken, so it never runs under this object's lock.
    if (!video_known_(field(fields, "vod_name"))) {
      return reply(1001, name + " 未找到相关视频无法关联，跳过。");
    }
  }
  if (has_categories(kind_) && empty(fields, "type_id")) {
    return reply(1001, name + " 分类未绑定，跳过err");
  }

  std::lock_guard<std::mutex> guard(mutex_);
  for (Json& record : records_) {
    bool same = true;
    // A field absent on both sides counts as equal. For art, the same name under another type_id
    // is a separate record.
    for (const std::string& key : rules.same)
      same = same && record.value(key, "") == field(fields, key);
    if (!same) continue;
    bool changed = false;
    if (kind_ == "manga") {
      changed = append_new_chapter_groups(record, fields);
      return changed ? reply(1, "") : reply(1001, "无需更新。");
    }
    for (const std::string& key : rules.updated) {
      // A field that was not posted keeps its stored value, while one posted empty overwrites it.
      if (fields.count(key) && record.value(key, "") != field(fields, key)) {
        record[key] = field(fields, key);
        changed = true;
      }
    }
    return changed ? reply(1, name + " ") : reply(1001, name + " 无需更新。");
  }
  // The row is refused by the database: the site answers nothing.
  for (const std::string& column : rules.columns) {
    // Presence is what counts: a column posted empty is accepted. Updates never get here, so they
    // may omit these fields.
    if (!fields.count(column)) return "";
  }
  Json record = Json::object();
  for (const auto& [key, value] : fields) {
    // The password is not stored; the other fields are kept as text, which the string comparisons
    // above rely on.
    if (key != "pass") record[key] = value;
  }
  records_.push_back(std::move(record));
  return reply(1, kind_ == "manga" ? "新加入库，成功ok。" : name + " 新加入库，成功ok。");
}

Json KindReceiveApi::records() const {
  std::lock_guard<std::mutex> guard(mutex_);
  Json list = Json::array();
  for (const auto& record : records_) list.push_back(record);
  return {{"count", list.size()}, {"records", list}};
}

}  // namespace demo
