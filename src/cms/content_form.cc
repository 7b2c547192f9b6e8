#include "cms/content_form.h"

#include <string_view>

#include "common/text.h"
#include "common/values.h"

namespace cms {

using common::Json;

namespace {

const Json& member(const Json& record, std::string_view key) {
  return common::member_or_null(record, key);
}

// Null and "" are what a feed gives for a value it does not have.
bool has_value(const Json& value) {
  return !value.is_null() && !(value.is_string() && value.get_ref<const std::string&>().empty());
}

bool blank(const Json& value) {
  return !common::is_set(value) ||
         (value.is_string() && common::trim_view(value.get_ref<const std::string&>()).empty());
}

// The field's value under the feed's name, else under the receive API's
// (a record may come from a feed that already uses those).
const Json& value_of(const Json& record, const process::FormField& field) {
  const Json& feed = member(record, field.source);
  return has_value(feed) || field.source == field.name ? feed : member(record, field.name);
}

}  // namespace

Form build_content_form(const process::Record& posted, const Json& title, const std::string& pass,
                        std::int64_t type_id, const std::vector<std::string>& extra_fields) {
  const process::KindDescriptor& described = posted.kind();
  if (described.video_form) return build_form(posted, title, pass, type_id, extra_fields);
  const Json& record = posted.fields();
  const std::string id_field = std::string(described.name) + "_id";
  Form form;
  form.emplace_back("pass", pass);
  if (const Json& id = member(record, id_field); has_value(id)) {
    form.emplace_back(id_field, form_text(id));
  }
  if (described.has_categories) {
    form.emplace_back("type_id", std::to_string(type_id));
    if (const Json& type_name = posted.type_name(); has_value(type_name)) {
      form.emplace_back("type_name", form_text(type_name));
    }
  }
  form.emplace_back(std::string(described.name_field), form_text(title));
  for (const process::FormField& field : described.form_fields) {
    const Json& value = value_of(record, field);
    if (field.always || has_value(value)) form.emplace_back(field.name, form_text(value));
  }
  return form;
}

std::optional<std::string> refusal_before_post(const process::Record& posted,
                                               std::int64_t type_id) {
  const process::KindDescriptor& described = posted.kind();
  const Json& record = posted.fields();
  if (described.has_categories && !described.checked_in_validation && type_id == 0 &&
      blank(posted.type_name())) {
    return "分类名称和分类ID至少填写一项";
  }
  for (const process::RequiredField& required : described.required) {
    if (!blank(value_of(record, required.field))) continue;
    bool douban_id = !required.when_douban_id.empty() &&
                     common::to_integer(member(record, "douban_id")).value_or(0) != 0;
    return std::string(douban_id ? required.when_douban_id : required.refusal);
  }
  return std::nullopt;
}

}  // namespace cms
