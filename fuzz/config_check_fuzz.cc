// A configuration document: checked, then its settings read, as the
// collector's construction does. Refusals are common::Fatal.
#include <cstddef>
#include <cstdint>

#include "common/failure.h"
#include "common/json.h"
#include "config/config_check.h"
#include "config/settings.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_support::silence_logger();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  common::Json document;
  if (!common::try_parse_json(fuzz_support::as_text(data, size), document)) return 0;
  // Construction refuses any other document before the check runs.
  if (!document.is_object()) return 0;
  try {
    process::CategoryMapping mapping;
    config::validate_config(document, mapping);
    mapping.text();
    config::read_settings(document);
  } catch (const common::Fatal&) {
  }
  return 0;
}
