#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/json.h"
#include "process/content_kind.h"

namespace source {

/// One entry of `collect_urls`, read once at start-up. Every page of the
/// source, the first and those pagination queues, takes its values from here.
struct SourceEntry {
  std::string url;                    // as configured, in text form; empty: the entry is skipped
  bool url_is_text = false;           // the URL was configured as a text (not e.g. a number)
  std::optional<std::string> remark;  // appended to the remarks of every record; none when unset
  /// Shown instead of the masked URL in report and log lines; empty: none.
  std::string name;
  /// The `h=` value of the hour window: empty for none (0 or below, or hours
  /// that are no number, which start-up reports).
  std::string hour_window;
  /// `hours: "auto"`: the window is the time since the last run in which the
  /// source completed; until the run sets it, none.
  bool hours_auto = false;
  /// A source's `use_proxy`: its feed pages go through the proxy pool (the
  /// top-level `use_proxy` is about posts, config::Settings::posts_through_proxy).
  bool feeds_through_proxy = false;
  std::optional<std::int64_t> max_pages;              // its own page limit; none: the global one
  process::ContentKind kind = process::kDefaultKind;  // what its records are
  /// The records each page asks for, written into every page URL as
  /// `pagesize`: the source's own `page_size` or the top-level one, for a
  /// kind that takes it (config::read_settings); none: the feed's own size.
  std::optional<std::int64_t> page_size;
};

/// The URL a page of `entry` at `url` is requested at: its hour window
/// (logging its DEBUG line) and its page size written into it.
std::string page_request_url(const SourceEntry& entry, const std::string& url);
/// `url` with the page size of `entry` written into it (unchanged when it
/// has none).
std::string with_page_size(const SourceEntry& entry, const std::string& url);

/// Reads one entry object of `collect_urls`. Never throws. An entry whose
/// `kind` names no known kind gets an empty URL: it is skipped.
SourceEntry read_source_entry(const common::Json& entry);

}  // namespace source
