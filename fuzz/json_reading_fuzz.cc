// Any text: when the fast JSON reader answers, its value must be the one the
// library's own reader builds, down to the kind of every number.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>

#include "common/json_fast.h"
#include "fuzz_support.h"

namespace {

using common::Json;

bool same_kinds_and_values(const Json& a, const Json& b) {
  if (a.type() != b.type() || a.size() != b.size()) return false;
  if (!a.is_array() && !a.is_object()) return a == b;
  auto left = a.begin();
  for (auto right = b.begin(); right != b.end(); ++left, ++right) {
    if (a.is_object() && left.key() != right.key()) return false;
    if (!same_kinds_and_values(*left, *right)) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text = fuzz_support::as_text(data, size);
  Json fast;
  if (!common::read_json_fast(text, fast)) return 0;
  Json expected;
  try {
    expected = Json::parse(text);
  } catch (const std::exception&) {
    std::abort();  // the fast reader took a text the library refuses
  }
  if (!same_kinds_and_values(fast, expected)) std::abort();
  return 0;
}
