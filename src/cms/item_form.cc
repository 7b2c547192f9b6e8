#include "cms/item_form.h"

#include <cmath>

#include "common/failure.h"
#include "common/text.h"
#include "common/values.h"

namespace cms {

using common::Json;

namespace {

Json member(const Json& item, const char* key) { return common::member_or(item, key, Json()); }

// The member when set, else the fallback.
Json set_or(const Json& item, const char* key, const Json& fallback) {
  Json value = member(item, key);
  return common::is_set(value) ? value : fallback;
}

void append_pieces(const Json& item, const char* key, std::vector<std::string>& tags) {
  Json value = member(item, key);
  if (!common::is_set(value)) return;
  if (!value.is_string()) {
    throw common::Failure(std::string("'") + key + "' must be a text, not " + value.type_name());
  }
  for (const auto& piece : common::split(value.get_ref<const std::string&>(), ",")) {
    tags.push_back(common::trim(piece));
  }
}

}  // namespace

Json posted_title(const Json& item, std::size_t position) {
  Json name = member(item, "vod_name");
  if (common::is_set(name)) return name;
  if (item.is_object() && item.contains("title")) return item["title"];
  return Json("未知标题_" + std::to_string(position));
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

std::string joined_tags(const Json& item) {
  std::vector<std::string> tags;
  append_pieces(item, "vod_tag", tags);
  append_pieces(item, "vod_class", tags);
  return common::join(tags, "、");
}

Form build_form(const Json& item, const Json& title, const Json& api_key, std::int64_t type_id) {
  auto field = [&](const char* key) { return form_text(member(item, key)); };
  return Form{
      {"pass", form_text(api_key)},
      {"vod_id", form_text(set_or(item, "vod_id", member(item, "id")))},
      {"type_id", std::to_string(type_id)},
      {"type_name", field("type_name")},
      {"vod_status", "1"},
      {"vod_lock", "0"},
      {"vod_isend", field("vod_isend")},
      {"vod_name", form_text(title)},
      {"vod_sub", field("vod_sub")},
      {"vod_en", field("vod_en")},
      {"vod_tag", field("vod_tag")},
      {"vod_total", field("vod_total")},
      {"vod_class", joined_tags(item)},
      {"vod_serial", field("vod_serial")},
      {"vod_remarks", form_text(set_or(item, "vod_remarks", member(item, "vod_continu")))},
      {"vod_actor", field("vod_actor")},
      {"vod_director", field("vod_director")},
      {"vod_year", field("vod_year")},
      {"vod_area", field("vod_area")},
      {"vod_pic", field("vod_pic")},
      {"vod_play_from", field("vod_play_from")},
      {"vod_play_url", field("vod_play_url")},
      {"vod_content", form_text(set_or(item, "vod_content", title))},
  };
}

}  // namespace cms
