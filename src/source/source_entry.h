#pragma once

#include <string_view>

#include "common/json.h"

namespace source {

/// What a request URL takes from the source entry it belongs to.
struct SourceSettings {
  common::Json use_proxy = false;
  common::Json hours = 0;
  common::Json max_pages;  // the entry's own page limit, null when it has none
};

/// The settings of the first entry of `collect_urls` whose `url`, cut at its
/// first "?", begins `url` (letter case counts); entries without a `url` are
/// skipped. Without such an entry: use_proxy false and hours 0.
SourceSettings find_source_settings(const common::Json& collect_urls, std::string_view url);

}  // namespace source
