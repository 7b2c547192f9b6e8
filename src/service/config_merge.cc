/*
 * Merges two JSON documents recursively, changing the current one in place.
 */
#include "service/config_merge.h"

#include <algorithm>

#include "common/values.h"

namespace service {

namespace {

using common::Json;

// Values of different kinds, and two plain values, fall through every branch and leave the current
// one. For example, a: 1, b: null, c: [1] merged with a: 2, b: 3, c: [1, 4] gives a: 1, b: 3, c:
// [1, 4].
void merge_into(Json& current, const Json& incoming) {
  for (const auto& [key, value] : incoming.items()) {
    auto it = current.find(key);
    if (it == current.end() || it->is_null()) {
      current[key] = value;
    } else if (it->is_object() && value.is_object()) {
      merge_into(*it, value);
    } else if (it->is_array() && value.is_array()) {
      // Checked against the array as it grows, so a repeated element is added once.
      for (const auto& element : value) {
        if (std::find(it->begin(), it->end(), element) == it->end()) it->push_back(element);
      }
    }
  }
}

}  // namespace

Json merge_configs(Json current, const Json& incoming) {
  if (!current.is_object() || !incoming.is_object()) {
    return common::is_set(current) ? current : incoming;
  }
  merge_into(current, incoming);
  return current;
}

}  // namespace service
