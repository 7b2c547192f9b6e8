// Any JSON value as a feed item (an array: each element as one) mapped to a
// category through a checked mapping that has the common names and a few
// that only the normalised and partial steps find.
#include <cstddef>
#include <cstdint>

#include "common/failure.h"
#include "common/json.h"
#include "fuzz_support.h"
#include "process/category_mapping.h"

namespace {

const process::CategoryMapping& mapping() {
  static const process::CategoryMapping value{
      {"电影", 1},   {"电视剧", 2},  {"综艺", 3}, {"动漫", 4}, {"纪录片", 5},
      {"动作片", 6}, {" Anime ", 7}, {"TV", 8},   {"", 9},     {"İ", 10}};
  return value;
}

void map_one(const common::Json& item) {
  // A field that is set but not text throws common::Failure, as documented.
  try {
    process::map_category({process::kDefaultKind, item}, mapping());
  } catch (const common::Failure&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_support::silence_logger();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  common::Json item;
  if (!common::try_parse_json(fuzz_support::as_text(data, size), item)) return 0;
  if (item.is_array()) {
    for (const auto& element : item) map_one(element);
  } else {
    map_one(item);
  }
  return 0;
}
