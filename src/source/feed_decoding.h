#pragma once

#include <string>
#include <string_view>

#include "common/json.h"

namespace source {

/// Membership test of feed values: for an object, a key; for an array, an
/// element that is that very text; for a text, a substring. Any other kind
/// cannot be tested and throws common::Failure, which fails the page.
bool has_member(const common::Json& value, std::string_view name);

/// Member `name` of an object (which must have it). Reading a member of any
/// other kind throws common::Failure.
const common::Json& member_of(const common::Json& value, std::string_view name);
common::Json& member_of(common::Json& value, std::string_view name);

/// Which rule found the items of a decoded feed; the first that applies wins.
enum class ListRule {
  kNone,       // no rule fits
  kList,       // `list` of the top-level object
  kDataList,   // `list` of its `data` object
  kDataArray,  // `data` is the array itself
  kVideos,
  kVodList,
  kItems,
  kTopArray,  // the decoded value is the array
};

struct FoundList {
  ListRule rule = ListRule::kNone;
  /// The items inside the decoded value; null when no rule fits or the member
  /// found is not an array (such a page yields no items).
  common::Json* items = nullptr;
};

/// Finds the items. A rule applies as soon as its member is present, whatever
/// its value. Throws common::Failure when a membership test fails.
FoundList find_list(common::Json& decoded);

/// Under the `list` rules only: logs the feed's `class` and stores it, when
/// it is a text, in the `type_name` of each item that has an empty one.
/// Throws common::Failure for an item that is not an object.
void apply_class(const common::Json& decoded, const FoundList& found);

/// The first item as one-line JSON, cut after 500 characters, then "...".
std::string sample_line(const common::Json& item);

/// Logs the sample line and what the first item says about its category.
/// `items` must be a non-empty array.
void describe_first_item(const common::Json& items);

}  // namespace source
