#pragma once

#include <string>
#include <string_view>

#include "common/json.h"

namespace source {

/// Replaces every `name` followed by one or more decimal digits (the digits
/// included) by `name` + `value`; when the URL does not contain `name` at
/// all, appends it as a query parameter ("?" or "&"). Plain text: `name` is
/// found wherever it stands.
std::string set_url_number(std::string_view url, std::string_view name, std::string_view value);

/// The hour window: with hours above 0, writes them into the URL as `h=`.
/// Throws common::Failure when `hours` is not a number. Logs its DEBUG line
/// whenever it applies.
std::string apply_hour_window(const std::string& url, const common::Json& hours);

}  // namespace source
