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
  static const process::CategoryMapping value = [] {
    process::CategoryMapping built;
    std::int64_t id = 0;
    for (const char* name :
         {"电影", "电视剧", "综艺", "动漫", "纪录片", "动作片", " Anime ", "TV", "", "İ"}) {
      built.set(name, ++id);
    }
    return built;
  }();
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
