#include "cms/item_form.h"

#include <algorithm>
#include <cmath>

#include "common/failure.h"
#include "common/json_members.h"
#include "common/text.h"
#include "common/values.h"

namespace cms {

using common::Json;

namespace {

const Json& member(const Json& item, const char* key) { return common::member_or_null(item, key); }

// Appends the trimmed pieces between the commas of the text `key` to
// `tags`, each after a "、" once any piece came before it.
void append_pieces(const process::Record& record, const char* key, std::string& tags, bool& any) {
  const Json& value = record.member(key);
  if (!common::is_set(value)) return;
  if (!value.is_string()) {
    throw common::Failure(
        common::FailureKind::kForm,
        std::string("'") + key + "' 应为文本，而不是" + common::kind_words(value));
  }
  std::string_view text = value.get_ref<const std::string&>();
  while (true) {
    std::size_t comma = text.find(',');
    if (any) tags += "、";
    any = true;
    tags += common::trim_view(text.substr(0, comma));
    if (comma == std::string_view::npos) return;
    text.remove_prefix(comma + 1);
  }
}

constexpr std::string_view kBaseFields[] = {
    "pass",      "vod_id",     "type_id",       "type_name",    "vod_status",   "vod_lock",
    "vod_isend", "vod_name",   "vod_sub",       "vod_en",       "vod_tag",      "vod_total",
    "vod_class", "vod_serial", "vod_remarks",   "vod_actor",    "vod_director", "vod_year",
    "vod_area",  "vod_pic",    "vod_play_from", "vod_play_url", "vod_content",
};

}  // namespace

bool is_base_field(std::string_view name) {
  return std::find(std::begin(kBaseFields), std::end(kBaseFields), name) != std::end(kBaseFields);
}

const std::vector<std::string>& default_extra_fields() {
  static const std::vector<std::string> kFields = {
      "vod_lang",        "vod_blurb",          "vod_pubdate",     "vod_writer",    "vod_behind",
      "vod_state",       "vod_version",        "vod_weekday",     "vod_tv",        "vod_duration",
      "vod_letter",      "vod_color",          "vod_score",       "vod_score_all", "vod_score_num",
      "vod_douban_id",   "vod_douban_score",   "vod_reurl",       "vod_author",    "vod_pic_thumb",
      "vod_pic_slide",   "vod_pic_screenshot", "vod_play_server", "vod_play_note", "vod_down_from",
      "vod_down_server", "vod_down_note",      "vod_down_url",
  };
  return kFields;
}

std::vector<std::string> configured_extra_fields(const Json& config) {
  const Json& configured = member(config, "extra_fields");
  if (!configured.is_array()) return default_extra_fields();
  std::vector<std::string> fields;
  for (const Json& name : configured) {
    if (name.is_string()) fields.push_back(name.get<std::string>());
  }
  return fields;
}

// Form texts of the value kinds, chosen for what a MacCMS site stores:
//   text            unchanged
//   integer         decimal ("24")
//   real            a whole number as an integer ("24.0" gives "24"), any
//                   other in its shortest form ("8.5")
//   true / false    "1" / "0", as the site's own switch fields hold them
//   null            "" (the site treats it like a missing value)
//   array           the elements' form texts joined with ",", the site's
//                   separator of list fields such as vod_actor
//   object          its compact JSON text
std::string form_text(const Json& value) {
  switch (value.type()) {
    case Json::value_t::string:
      return value.get<std::string>();
    case Json::value_t::null:
      return "";
    case Json::value_t::boolean:
      return value.get<bool>() ? "1" : "0";
    case Json::value_t::number_float: {
      double real = value.get<double>();
      if (std::isfinite(real) && std::trunc(real) == real && std::fabs(real) < 9.0e18) {
        return std::to_string(static_cast<std::int64_t>(real));
      }
      return common::real_text(real);
    }
    case Json::value_t::array: {
      std::vector<std::string> parts;
      for (const auto& element : value) parts.push_back(form_text(element));
      return common::join(parts, ",");
    }
    case Json::value_t::object:
      return value.dump(-1, ' ', false, Json::error_handler_t::replace);
    default:
      return common::text_form(value);  // integers
  }
}

std::string joined_tags(const process::Record& record) {
  std::string tags;
  bool any = false;
  append_pieces(record, "vod_tag", tags, any);
  append_pieces(record, "vod_class", tags, any);
  return tags;
}

Form build_form(const process::Record& record, const Json& title, const std::string& pass,
                std::int64_t type_id, const std::vector<std::string>& extra_fields) {
  const Json& item = record.fields();
  // A record holds some fifty members and about as many are looked up here,
  // each once: one hash index beats a search through the members each time.
  common::MemberIndex members(item);
  static const Json null_value;
  auto member = [&members](std::string_view key) -> const Json& {
    const Json* value = members.find(key);
    return value ? *value : null_value;
  };
  auto set_or = [&member](std::string_view key, const Json& fallback) -> const Json& {
    const Json& value = member(key);
    return common::is_set(value) ? value : fallback;
  };
  // Built in place, field by field: a list written out in braces would be
  // copied whole into the form, every value a second time.
  Form form;
  form.reserve(std::size(kBaseFields) + extra_fields.size());
  auto add = [&form](std::string_view name, std::string value) {
    form.emplace_back(std::string(name), std::move(value));
  };
  auto field = [&](std::string_view key) { return form_text(member(key)); };
  add("pass", pass);
  add("vod_id", form_text(set_or("vod_id", member("id"))));
  add("type_id", std::to_string(type_id));
  add("type_name", field("type_name"));
  add("vod_status", "1");
  add("vod_lock", "0");
  add("vod_isend", field("vod_isend"));
  add("vod_name", form_text(title));
  add("vod_sub", field("vod_sub"));
  add("vod_en", field("vod_en"));
  add("vod_tag", field("vod_tag"));
  add("vod_total", field("vod_total"));
  add("vod_class", joined_tags(record));
  add("vod_serial", field("vod_serial"));
  add("vod_remarks", form_text(set_or("vod_remarks", member("vod_continu"))));
  add("vod_actor", field("vod_actor"));
  add("vod_director", field("vod_director"));
  add("vod_year", field("vod_year"));
  add("vod_area", field("vod_area"));
  add("vod_pic", field("vod_pic"));
  add("vod_play_from", field("vod_play_from"));
  add("vod_play_url", field("vod_play_url"));
  add("vod_content", form_text(set_or("vod_content", title)));
  for (const auto& name : extra_fields) {
    if (is_base_field(name)) continue;
    if (const Json* value = members.find(name)) add(name, form_text(*value));
  }
  return form;
}

}  // namespace cms
