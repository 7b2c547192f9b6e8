#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "config/settings.h"

namespace commands {

/// What a source's first page shows of the page size it asked for.
struct PageSizeSeen {
  std::int64_t items = 0;                  // the records of its list
  std::optional<std::int64_t> limit;       // the feed's `limit`, where it tells it
  std::optional<std::int64_t> page_count;  // `pagecount`, where it tells it
};

/// The line `check` prints for a source that asks for `page_size` records a
/// page: whether its feed honours it. The feed's `limit` decides where it is
/// given, else the first page's list length; a single page with fewer
/// records than asked for cannot tell.
std::string page_size_line(std::int64_t page_size, const PageSizeSeen& seen);

/// The note `check` prints when the pause after each record holds posting
/// below 10 records a second (`threads` workers, each pausing the mean of
/// `pause` after each record); none when posting may go faster.
std::optional<std::string> posting_pace_note(std::int64_t threads, const config::PauseBounds& pause,
                                             bool from_post_pause);

}  // namespace commands
