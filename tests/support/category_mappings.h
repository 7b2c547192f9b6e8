#pragma once

#include <string_view>

#include "common/json.h"
#include "process/category_mapping.h"

namespace testing_support {

/// A mapping written as a JSON object of names and integer ids, in its order.
inline process::CategoryMapping mapping_of(std::string_view json) {
  process::CategoryMapping mapping;
  const common::Json object = common::Json::parse(json);
  for (const auto& [name, id] : object.items()) {
    mapping.set(name, id.get<std::int64_t>());
  }
  return mapping;
}

}  // namespace testing_support
