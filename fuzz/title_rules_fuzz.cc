// One title rule and a title: the first line of the input is the pattern,
// the second the replacement template, the rest the title. The rule is
// compiled and applied as a configured one is.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/failure.h"
#include "fuzz_support.h"
#include "process/compiled_rule.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_support::silence_logger();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view rest = fuzz_support::as_text(data, size);
  std::string pattern(fuzz_support::take_line(rest));
  std::string replacement(fuzz_support::take_line(rest));

  process::CompiledRule rule(pattern, replacement);
  // A refused rule or a failed search is a common::Failure, as documented.
  try {
    rule.apply(rest);
  } catch (const common::Failure&) {
  }
  return 0;
}
