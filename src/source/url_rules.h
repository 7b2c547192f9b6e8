#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/json.h"

namespace source {

/// Replaces every `name` followed by one or more decimal digits (the digits
/// included) by `name` + `value`; when the URL does not contain `name` at
/// all, appends it as a query parameter ("?" or "&"). Plain text: `name` is
/// found wherever it stands.
std::string set_url_number(std::string_view url, std::string_view name, std::string_view value);

/// The URL with query parameter `name` set to `value`: every `name=…` (or a
/// bare `name`) of the query gets `value` in place of its own; a URL whose
/// query has none gets `name=value` appended ("?" or "&"), before any
/// `#` fragment. A parameter is found by its whole name (`xpagesize` is
/// another one).
std::string set_query_value(std::string_view url, std::string_view name, std::string_view value);

/// The `h=` value of an hour window as configured: empty for hours of 0 or
/// below, none for hours that are no number.
std::optional<std::string> hour_window_value(const common::Json& hours);

/// The hour window: a non-empty `window` is written into the URL as `h=`.
/// Logs its DEBUG line whenever it applies.
std::string apply_hour_window(const std::string& url, const std::string& window);

}  // namespace source
