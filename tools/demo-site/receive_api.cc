/*
 * Checks a decoded post and keeps it in memory, either as a new record or as play groups merged
 * into a known one. receive answers at the first check that fails; otherwise it prepares a copy of
 * the fields and hands it to store, which looks the name up and inserts or merges. The lock is
 * held throughout store's work on the records except around `before_insert`. Play fields hold
 * groups parted by "$$$" and matched by position: group i of the codes goes with group i of the
 * URLs.
 */
#include "receive_api.h"

namespace demo {

namespace {

// PHP's empty() of a received text.
bool empty(const std::map<std::string, std::string>& fields, const char* name) {
  // "0" counts as empty too, so a post with type_id "0" is filed by its type_name.
  auto it = fields.find(name);
  return it == fields.end() || it->second.empty() || it->second == "0";
}

std::string field(const std::map<std::string, std::string>& fields, const char* name) {
  auto it = fields.find(name);
  return it == fields.end() ? "" : it->second;
}

Json reply(int code, const std::string& msg) { return {{"code", code}, {"msg", msg}}; }

// Empty groups are kept so that positions still match: "a$$$$$$b" gives "a", "" and "b". An empty
// text gives no group at all.
std::vector<std::string> split_groups(const std::string& value) {
  std::vector<std::string> parts;
  if (value.empty()) return parts;
  std::size_t start = 0;
  for (auto end = value.find("$$$"); end != std::string::npos; end = value.find("$$$", start)) {
    parts.push_back(value.substr(start, end - start));
    start = end + 3;
  }
  parts.push_back(value.substr(start));
  return parts;
}

std::string join_groups(const std::vector<std::string>& parts) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? "$$$" : "") + parts[i];
  return out;
}

// Takes every play group whose code is not one of `players` out of the
// four aligned play fields.
void drop_unknown_players(std::map<std::string, std::string>& fields,
                          const std::set<std::string>& players) {
  if (players.empty()) return;
  std::vector<std::string> codes = split_groups(field(fields, "vod_play_from"));
  std::vector<std::size_t> kept;
  for (std::size_t i = 0; i < codes.size(); ++i) {
    if (players.count(codes[i])) kept.push_back(i);
  }
  if (kept.size() == codes.size()) return;
  // Positions come from the codes: with "a$$$b$$$c" and b unknown, `kept` is 0 and 2, and the URLs
  // "1$$$2$$$3" become "1$$$3". A field that was not posted is not created, and a shorter one
  // gives up only the groups it has.
  for (const char* name : {"vod_play_from", "vod_play_url", "vod_play_server", "vod_play_note"}) {
    auto it = fields.find(name);
    if (it == fields.end()) continue;
    std::vector<std::string> groups = split_groups(it->second);
    std::vector<std::string> remaining;
    for (std::size_t i : kept) {
      if (i < groups.size()) remaining.push_back(groups[i]);
    }
    it->second = join_groups(remaining);
  }
}

// Merges the posted play groups into `record`; returns the site's message
// for each group that changed, empty when none did.
std::string merge_play_groups(Json& record, const std::map<std::string, std::string>& fields) {
  std::vector<std::string> old_from = split_groups(record.value("vod_play_from", ""));
  std::vector<std::string> old_urls = split_groups(record.value("vod_play_url", ""));
  // Gives every stored code a URL slot, so old_urls[at] below is in range.
  old_urls.resize(old_from.size());
  std::vector<std::string> new_from = split_groups(field(fields, "vod_play_from"));
  std::vector<std::string> new_urls = split_groups(field(fields, "vod_play_url"));
  std::string messages;
  for (std::size_t i = 0; i < new_from.size(); ++i) {
    const std::string& source = new_from[i];
    std::string list = i < new_urls.size() ? new_urls[i] : "";
    // An empty play list is passed over, so a post cannot blank a stored one.
    if (source.empty() || list.empty()) continue;
    // Groups added earlier in this loop are searched too, so a code repeated in one post updates
    // the group just added.
    std::size_t at = 0;
    while (at < old_from.size() && old_from[at] != source) ++at;
    if (at == old_from.size()) {
      old_from.push_back(source);
      old_urls.push_back(list);
      messages += "播放组(" + source + ")，新增ok。";
    } else if (old_urls[at] != list) {
      old_urls[at] = list;
      messages += "播放组(" + source + ")，更新ok。";
    }
  }
  // The messages double as the mark of a change; store also counts an update by them.
  if (!messages.empty()) {
    record["vod_play_from"] = join_groups(old_from);
    record["vod_play_url"] = join_groups(old_urls);
  }
  return messages;
}

// A UTF-8 lead byte of 4 bytes: a character a `utf8` (3-byte) table cannot hold.
bool holds_four_byte_chars(const std::map<std::string, std::string>& fields) {
  for (const auto& [name, value] : fields) {
    for (char byte : value) {
      // Plain char may be signed, and then 0xF0 would be negative and never pass the comparison.
      if (static_cast<unsigned char>(byte) >= 0xF0) return true;
    }
  }
  return false;
}

}  // namespace

Json ReceiveApi::receive(const std::map<std::string, std::string>& fields,
                         const std::function<void()>& before_insert) {
  if (field(fields, "pass") != settings_.pass) return reply(3002, "非法使用err");
  if (settings_.pass.size() < 16) return reply(3003, "安全起见入库密码必须大于等于16位");
  if (empty(fields, "vod_name")) return reply(2001, "名称必须err");
  if (empty(fields, "type_id") && empty(fields, "type_name")) {
    return reply(2002, "分类名称和分类ID至少填写一项err");
  }
  // The password is taken out of the copy because store keeps every field it is given.
  std::map<std::string, std::string> record_fields = fields;
  record_fields.erase("pass");
  drop_unknown_players(record_fields, settings_.players);
  if (empty(fields, "type_id")) {
    auto type = settings_.types.find(field(fields, "type_name"));
    if (type == settings_.types.end()) return reply(1001, "分类未绑定，跳过err");
    record_fields["type_id"] = std::to_string(type->second);
  }
  // Tested on the prepared copy, so a 4-byte character in a dropped play group does not count. It
  // comes before the lookup, so posts for known records are refused as well.
  if (settings_.utf8_table && holds_four_byte_chars(record_fields)) return Json();
  return store(record_fields, before_insert);
}

Json ReceiveApi::store(const std::map<std::string, std::string>& fields,
                       const std::function<void()>& before_insert) {
  int inserted = 0;
  int updated = 0;
  Json answer;
  {
    std::unique_lock<std::mutex> guard(mutex_);
    auto known = by_name_.find(field(fields, "vod_name"));
    if (known == by_name_.end()) {
      if (before_insert) {
        // The callback may wait until other posts have done their lookup, which needs this mutex;
        // keeping it locked would block them all. Two posts of one new name can thus both insert,
        // and `known` is not used after relocking.
        guard.unlock();
        before_insert();
        guard.lock();
      }
      Json record = Json::object();
      for (const auto& [name, value] : fields) record[name] = value;
      // The size before the push is the new record's index. Records are only ever appended, so
      // stored indexes stay valid.
      by_name_[field(fields, "vod_name")] = records_.size();
      records_.push_back(std::move(record));
      inserted = 1;
      answer = reply(1, "新加入库，成功ok。");
    } else {
      std::string changes = merge_play_groups(records_[known->second], fields);
      updated = changes.empty() ? 0 : 1;
      answer = changes.empty() ? reply(1001, "无需更新。") : reply(1, changes);
    }
  }
  if (settings_.data_replies) {
    // Replaces the 1001 of an unchanged record as well: the counts then show 0 inserted and 0
    // updated. Replies made in receive itself do not pass here and carry no counts.
    answer["code"] = 1;
    answer["data"] = {{"total", 1}, {"insert", inserted}, {"update", updated}};
  }
  return answer;
}

Json ReceiveApi::records() const {
  // The list is copied under the lock, so the caller can write it out while posts go on.
  std::lock_guard<std::mutex> guard(mutex_);
  Json list = Json::array();
  for (const auto& record : records_) list.push_back(record);
  return {{"count", list.size()}, {"records", list}};
}

bool ReceiveApi::has_record(const std::string& name) const {
  std::lock_guard<std::mutex> guard(mutex_);
  return by_name_.count(name) > 0;
}

}  // namespace demo
