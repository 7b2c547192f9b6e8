// One title rule and a title: the first line of the input is the pattern,
// the second the replacement template, the rest the title. The rule goes
// through the same path as a configured one, which never throws.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/json.h"
#include "fuzz_support.h"
#include "process/title_rules.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_support::silence_logger();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view rest = fuzz_support::as_text(data, size);
  std::string pattern(fuzz_support::take_line(rest));
  std::string replacement(fuzz_support::take_line(rest));
  std::string title(rest);

  common::Json config;
  config["title_replace_rules"][pattern] = replacement;
  process::apply_title_replacements(title, config);
  return 0;
}
