/*
 * Works out from a decoded feed page whether another page follows, and at which URL. page_object
 * finds the object that holds the paging members, next_page compares its `page` with its
 * `pagecount`, and next_page_url writes the resulting number into the URL. In between the number
 * stays a JSON value, so a real `page` is carried on as a real. A count of an unsuitable kind ends
 * paging quietly, while a `page` that cannot be compared throws.
 */
#include "source/pagination.h"

#include <cmath>

#include "common/failure.h"
#include "common/logger.h"
#include "common/values.h"
#include "source/feed_decoding.h"
#include "source/url_rules.h"

namespace source {

using common::Json;

namespace {

// Feeds in the wild send page numbers as texts of digits ("7181"); those
// are read as the integers they spell.
std::optional<std::int64_t> page_count_of(const Json& value) {
  if (value.is_number_integer()) return common::to_integer(value);
  if (value.is_string()) return common::text_to_integer(value.get_ref<const std::string&>());
  return std::nullopt;
}

[[noreturn]] void refuse_comparison(const Json& page) {
  throw common::Failure(common::FailureKind::kForm,
                        "页面的 'page' 应为数字，而不是" + common::kind_words(page));
}

}  // namespace

const Json* page_object(const Json& decoded) {
  if (!decoded.is_object()) return nullptr;
  if (has_member(decoded, "pagecount")) return &decoded;
  auto data = decoded.find("data");
  // Reached only when the top level has no `pagecount`; beside one that has it, a `data` of an
  // untestable kind such as null is not looked at and cannot fail the page.
  if (data != decoded.end() && has_member(*data, "pagecount")) return &*data;
  return nullptr;
}

std::optional<std::int64_t> announced_page_count(const Json& page) {
  if (!page.is_object() || !has_member(page, "pagecount")) return std::nullopt;
  return page_count_of(member_of(page, "pagecount"));
}

std::optional<NextPage> next_page(const Json& page) {
  if (!has_member(page, "pagecount")) return std::nullopt;
  std::optional<std::int64_t> count = page_count_of(member_of(page, "pagecount"));
  if (!count) return std::nullopt;

  const Json current = page.contains("page") ? page["page"] : Json(1);
  if (current.is_number_float()) {
    double number = current.get<double>();
    // The next page's URL would carry the fraction ("pg=2.5"), and every
    // later page another one.
    if (std::trunc(number) != number) {
      common::log_warning("页码不是整数，停止翻页: " + common::text_form(current));
      return std::nullopt;
    }
    // Page 2.0 of 3 gives 3.0, and 3.0 of 3 ends the paging.
    if (number >= static_cast<double>(*count)) return std::nullopt;
    return NextPage{Json(number + 1), *count};
  }
  std::optional<std::int64_t> number;
  if (current.is_number_unsigned() && !common::to_integer(current)) {
    return std::nullopt;  // beyond any 64-bit page count
  } else if (current.is_number() || current.is_boolean()) {
    number = common::to_integer(current);
  } else if (current.is_string()) {
    number = common::text_to_integer(current.get_ref<const std::string&>());
  }
  // Null, an array or an object leaves the number unset and ends up here.
  if (!number) refuse_comparison(current);
  if (*number >= *count) return std::nullopt;
  // The number is below the count here, so adding 1 cannot overflow: "2" of 3 gives 3.
  return NextPage{Json(*number + 1), *count};
}

std::string next_page_url(std::string_view url, const Json& number) {
  return set_url_number(url, "pg=", common::text_form(number));
}

}  // namespace source
