// A signature file as downloaded beside an update package, and its first
// line read as a public key.
#include <cstddef>
#include <cstdint>

#include "common/failure.h"
#include "fuzz_support.h"
#include "service/minisign.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_support::silence_logger();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text = fuzz_support::as_text(data, size);
  try {
    service::parse_signature(text);
  } catch (const common::Failure&) {
  }
  std::string_view rest = text;
  try {
    service::parse_public_key(fuzz_support::take_line(rest));
  } catch (const common::Failure&) {
  }
  return 0;
}
