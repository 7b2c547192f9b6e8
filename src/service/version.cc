/*
 * Compares dotted versions as lists of integers and uses that comparison to find the newest entry
 * of a JSON array. newest_release walks the array once with a pointer to the best entry so far and
 * copies its texts out at the end. The version used for comparing must be a text, while the
 * members copied for display may have other types.
 */
#include "service/version.h"

#include <cstdint>
#include <vector>

#include "common/failure.h"
#include "common/text.h"
#include "common/values.h"

namespace service {

namespace {

using common::Json;

// "1.2.10" becomes {1, 2, 10}, so it ranks above "1.2.9", which a comparison as text would
// reverse.
std::vector<std::int64_t> version_parts(std::string_view version) {
  std::vector<std::int64_t> parts;
  for (const auto& part : common::split(version, ".")) {
    auto number = common::text_to_integer(part);
    if (!number) {
      throw common::Failure(common::FailureKind::kForm, "版本号中的 '" + part + "' 不是整数");
    }
    parts.push_back(*number);
  }
  return parts;
}

// The version an entry competes with in the search: a missing one counts as "0".
std::string search_version(const Json& entry) {
  if (!entry.is_object()) {
    throw common::Failure(common::FailureKind::kForm,
                          "版本条目应为对象，而不是" + common::kind_words(entry));
  }
  auto it = entry.find("version");
  if (it == entry.end()) return "0";
  if (!it->is_string()) {
    throw common::Failure(common::FailureKind::kForm,
                          "版本条目的 'version' 应为文本，而不是" + common::kind_words(*it));
  }
  return it->get<std::string>();
}

std::string member_text(const Json& entry, const char* key) {
  auto it = entry.find(key);
  return it == entry.end() ? std::string() : common::text_form(*it);
}

}  // namespace

int compare_versions(std::string_view a, std::string_view b) {
  std::vector<std::int64_t> left = version_parts(a);
  std::vector<std::int64_t> right = version_parts(b);
  std::size_t length = std::max(left.size(), right.size());
  // Padding makes "1.2" equal to "1.2.0" and older than "1.2.1": {1, 2, 0} against {1, 2, 1} gives
  // -1.
  left.resize(length, 0);
  right.resize(length, 0);
  for (std::size_t i = 0; i < length; ++i) {
    if (left[i] != right[i]) return left[i] < right[i] ? -1 : 1;
  }
  return 0;
}

Release newest_release(const Json& entries) {
  // Throws on an empty array, so callers check for that first. The loop compares this entry with
  // itself, which validates its version even when it is the only one.
  const Json* newest = &entries.at(0);
  for (const auto& entry : entries) {
    if (compare_versions(search_version(*newest), search_version(entry)) < 0) newest = &entry;
  }
  return Release{member_text(*newest, "version"), member_text(*newest, "msg"),
                 member_text(*newest, "url")};
}

}  // namespace service
