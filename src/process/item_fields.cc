#include "process/item_fields.h"

#include "common/failure.h"
#include "common/values.h"

namespace process {

using common::Json;

const Json& item_title(const Json& item) {
  static const Json no_title = "";
  if (!item.is_object()) return no_title;
  auto name = item.find("vod_name");
  if (name != item.end() && common::is_set(*name)) return *name;
  auto title = item.find("title");
  return title == item.end() ? no_title : *title;
}

void require_object(const Json& item) {
  if (!item.is_object()) {
    throw common::Failure(std::string("the item is not a JSON object but ") + item.type_name());
  }
}

const std::string& require_text(const Json& value, std::string_view what) {
  if (!value.is_string()) {
    throw common::Failure(std::string(what) + " must be text, not " + value.type_name() + " " +
                          common::repr_form(value));
  }
  return value.get_ref<const std::string&>();
}

}  // namespace process
