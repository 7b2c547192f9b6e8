/*
 * Turns one configuration object into a SourceEntry and builds the URLs its pages are requested
 * at. Values are read leniently: one that cannot be used leaves its field at the default instead
 * of failing the entry. An empty `url` marks an entry to skip, and page_size is not filled in by
 * the reading here.
 */
#include "source/source_entry.h"

#include <string>

#include "common/values.h"
#include "source/url_rules.h"

namespace source {

using common::Json;

std::string page_request_url(const SourceEntry& entry, const std::string& url) {
  // The page size is written into the URL that already carries the hour window, so both end up in
  // the result.
  return with_page_size(entry, apply_hour_window(url, entry.hour_window));
}

std::string with_page_size(const SourceEntry& entry, const std::string& url) {
  if (!entry.page_size) return url;
  return set_query_value(url, "pagesize", std::to_string(*entry.page_size));
}

SourceEntry read_source_entry(const Json& entry) {
  SourceEntry read;
  const Json& url = common::member_or(entry, "url", Json());
  if (common::is_set(url)) {
    read.url = common::text_form(url);
    read.url_is_text = url.is_string();
  }
  const Json& remark = common::member_or(entry, "remark", Json());
  if (common::is_set(remark)) read.remark = common::text_form(remark);
  const Json hours = common::member_or(entry, "hours", Json(0));
  read.hours_auto = hours == Json("auto");
  if (!read.hours_auto) read.hour_window = hour_window_value(hours).value_or("");
  const Json& name = common::member_or(entry, "name", Json());
  if (common::is_set(name)) read.name = common::text_form(name);
  read.feeds_through_proxy = common::member_set(entry, "use_proxy");
  const Json& max_pages = common::member_or(entry, "max_pages", Json());
  if (common::is_set(max_pages)) {
    auto pages = common::to_integer(max_pages);
    // A limit of 0, below 0 or not readable as an integer leaves the field unset, so the global
    // one applies.
    if (pages && *pages > 0) read.max_pages = pages;
  }
  const Json& kind = common::member_or(entry, "kind", Json());
  if (!kind.is_null()) {
    auto known =
        kind.is_string() ? process::content_kind_named(kind.get<std::string>()) : std::nullopt;
    // Records of a kind this program does not know are not collected at all:
    // posted as another kind they would land in the wrong place.
    if (known) {
      read.kind = *known;
    } else {
      // Must come after `url` is read above, which would otherwise fill it again.
      read.url.clear();
    }
  }
  return read;
}

}  // namespace source
