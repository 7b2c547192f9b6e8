#include "common/json.h"

namespace common {

namespace {

bool starts_with_bom(std::string_view text) {
  return text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
         static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF;
}

void dump_line(const Json& value, std::string& out) {
  if (value.is_object()) {
    out += '{';
    bool first = true;
    for (const auto& [key, member] : value.items()) {
      if (!first) out += ", ";
      first = false;
      out += Json(key).dump(-1, ' ', false, Json::error_handler_t::replace);
      out += ": ";
      dump_line(member, out);
    }
    out += '}';
  } else if (value.is_array()) {
    out += '[';
    bool first = true;
    for (const auto& element : value) {
      if (!first) out += ", ";
      first = false;
      dump_line(element, out);
    }
    out += ']';
  } else {
    out += value.dump(-1, ' ', false, Json::error_handler_t::replace);
  }
}

}  // namespace

Json parse_json(std::string_view text) {
  if (starts_with_bom(text)) {
    throw Json::parse_error::create(101, 1, "byte-order mark before the JSON text", nullptr);
  }
  return Json::parse(text.begin(), text.end());
}

bool try_parse_json(std::string_view text, Json& out) {
  if (starts_with_bom(text)) return false;
  Json parsed = Json::parse(text.begin(), text.end(), nullptr, false);
  if (parsed.is_discarded()) return false;
  out = std::move(parsed);
  return true;
}

std::string dump_json_line(const Json& value) {
  std::string out;
  dump_line(value, out);
  return out;
}

std::string dump_json_indented(const Json& value) {
  return value.dump(4, ' ', false, Json::error_handler_t::replace);
}

}  // namespace common
