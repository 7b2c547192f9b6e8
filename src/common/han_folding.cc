#include "common/han_folding.h"

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <memory>

#include "common/failure.h"

namespace common {

namespace {

// Building the transliterator reads its rules (a few milliseconds), and one
// instance must not be used by two threads at once: one per thread, kept.
icu::Transliterator& traditional_to_simplified() {
  thread_local std::unique_ptr<icu::Transliterator> instance;
  if (!instance) {
    UErrorCode status = U_ZERO_ERROR;
    instance.reset(
        icu::Transliterator::createInstance("Traditional-Simplified", UTRANS_FORWARD, status));
    if (U_FAILURE(status) || !instance) {
      instance.reset();
      throw Failure(std::string("ICU has no Traditional-Simplified transliteration: ") +
                    u_errorName(status));
    }
  }
  return *instance;
}

bool is_ascii(std::string_view text) {
  for (unsigned char c : text) {
    if (c >= 0x80) return false;
  }
  return true;
}

}  // namespace

std::string fold_traditional(std::string_view text) {
  if (is_ascii(text)) return std::string(text);
  icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  traditional_to_simplified().transliterate(unicode);
  std::string out;
  unicode.toUTF8String(out);
  return out;
}

}  // namespace common
