#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/json.h"

namespace source {

/// The page object of a decoded feed: the value itself when it has member
/// `pagecount`, else its `data` member when that has it (a missing `data`
/// counts as an empty object). Null when neither has it, or when the value
/// is not an object. Throws common::Failure when a membership test fails.
const common::Json* page_object(const common::Json& decoded);

struct NextPage {
  common::Json number;      // the page after `page`: an integer, or a real for a whole real `page`
  std::int64_t page_count;  // `pagecount`
};

/// The page that follows, when `pagecount` (a JSON integer or a text of
/// digits) is above `page` (1 when missing; a number or a text of digits).
/// A real `page` with a fraction has no next page (WARNING). Throws
/// common::Failure when `page` cannot be compared, or when the page object is
/// not one whose members can be read.
std::optional<NextPage> next_page(const common::Json& page);

/// The `pagecount` a page object announces (a JSON integer or a text of
/// digits); nullopt when it has none of those.
std::optional<std::int64_t> announced_page_count(const common::Json& page);

/// The URL of page `number`: every "pg=" followed by digits gets the number
/// in place of the digits; a URL without "pg=" gets it appended.
std::string next_page_url(std::string_view url, const common::Json& number);

}  // namespace source
