#pragma once

#include <string>
#include <string_view>

#include "common/json.h"

namespace service {

/// Compares two dotted version texts part by part as integers, the shorter
/// one padded with zeros: -1 when `a` is older, 0 when equal, 1 when newer.
/// Throws common::Failure when a part is not an integer ("", "2-beta").
int compare_versions(std::string_view a, std::string_view b);

/// One entry of the update service's release list, as shown to the operator.
struct Release {
  std::string version;  // empty when the entry has none
  std::string note;
  std::string url;
};

/// The newest of a non-empty array of release entries; of equal versions the
/// earlier entry wins, and an entry without `version` counts as "0". Throws
/// common::Failure for an entry that is not an object, a version that is not
/// a text, or a version part that is not an integer.
Release newest_release(const common::Json& entries);

}  // namespace service
