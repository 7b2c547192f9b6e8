#include "source/source_entry.h"

#include <string>

#include "common/values.h"

namespace source {

SourceSettings find_source_settings(const common::Json& collect_urls, std::string_view url) {
  SourceSettings settings;
  if (!collect_urls.is_array()) return settings;
  for (const auto& entry : collect_urls) {
    const common::Json& entry_url = common::member_or(entry, "url", common::Json());
    if (!common::is_set(entry_url)) continue;
    std::string text = common::text_form(entry_url);
    std::string_view prefix = std::string_view(text).substr(0, text.find('?'));
    if (!url.starts_with(prefix)) continue;
    settings.use_proxy = common::member_or(entry, "use_proxy", common::Json(false));
    settings.hours = common::member_or(entry, "hours", common::Json(0));
    settings.max_pages = common::member_or(entry, "max_pages", common::Json());
    break;
  }
  return settings;
}

}  // namespace source
