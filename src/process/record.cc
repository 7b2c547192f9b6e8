/*
 * Looks up members of a record's JSON by key and hands them out by reference, so the results last
 * only as long as the record and its members stay unchanged. The getters try the kind's own field
 * first and fall back to a general key. The setters write to that same field, so a getter called
 * afterwards sees the new value.
 */
#include "process/record.h"

#include "common/values.h"

namespace process {

using common::Json;

const Json& Record::member(std::string_view key) const {
  return common::member_or_null(fields_, key);
}

const Json& Record::member(std::string_view key, const Json& fallback) const {
  const Json* found = common::find_member(fields_, key);
  return found ? *found : fallback;
}

const Json& Record::title() const {
  // Static because the result is a reference to the fallback, which must outlive this call.
  static const Json no_title = "";
  const Json& own = name();
  return common::is_set(own) ? own : member("title", no_title);
}

Json Record::posted_title(std::size_t position) const {
  const Json& own = name();
  if (common::is_set(own)) return own;
  if (const Json* title = common::find_member(fields_, "title")) return *title;
  return Json("未知标题_" + std::to_string(position));
}

const Json& Record::type_id() const {
  static const Json missing = 0;
  return member("type_id", missing);
}

const Json& Record::remarks() const {
  return common::first_set(fields_, kind_->remarks_field, "remark");
}

void Record::set_remarks(const std::string& remarks) {
  fields_[std::string(kind_->remarks_field)] = remarks;
  // Updated only when present, so that no key the feed did not give is added.
  if (fields_.contains("remark")) fields_["remark"] = remarks;
}

void Record::rename(const std::string& title) {
  fields_[std::string(kind_->name_field)] = title;
  if (fields_.contains("title")) fields_["title"] = title;
}

Records records_of(ContentKind kind, Json&& items) {
  Records records;
  records.reserve(items.size());
  for (Json& item : items) records.emplace_back(kind, std::move(item));
  return records;
}

}  // namespace process
