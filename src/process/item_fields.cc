/*
 * Gives read access to members of parsed JSON without copying, and turns a value of the wrong type
 * into a common::Failure of kind kForm. The references returned point into the argument or the
 * fallback, so they last only as long as that value does.
 */
#include "process/item_fields.h"

#include "common/failure.h"
#include "common/values.h"

namespace process {

using common::Json;

const Json& member(const Json& object, std::string_view key, const Json& fallback) {
  if (!object.is_object()) return fallback;
  auto found = object.find(std::string(key));
  return found == object.end() ? fallback : *found;
}

const Json& member(const Json& object, std::string_view key) {
  // Static, so the returned reference stays valid after the call; it holds null.
  static const Json missing;
  return member(object, key, missing);
}

void require_object(const Json& item) {
  if (!item.is_object()) {
    throw common::Failure(common::FailureKind::kForm,
                          "数据项不是对象，而是" + common::kind_words(item));
  }
}

const std::string& require_text(const Json& value, std::string_view what) {
  if (!value.is_string()) {
    throw common::Failure(common::FailureKind::kForm, not_text_failure(value, what));
  }
  return value.get_ref<const std::string&>();
}

std::string not_text_failure(const Json& value, std::string_view what) {
  return std::string(what) + " 应为文本，而不是" + common::kind_and_value(value);
}

}  // namespace process
