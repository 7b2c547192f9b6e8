#include "common/han_folding.h"

#include <dlfcn.h>
#include <unicode/unistr.h>
#include <unicode/utrans.h>
#include <unicode/uvernum.h>

#include <memory>
#include <vector>

#include "common/failure.h"

namespace common {

namespace {

// ICU's transliterations live in its i18n library, which nothing else in
// the program needs. Linked in, that library costs every run about a
// megabyte of resident pages for its relocations alone, although only
// category binding ever folds a name: so it is loaded on the first fold.
// The C functions carry ICU's version suffix, as the headers rename them.
#define COLLECTOR_SYMBOL_NAME(f) COLLECTOR_SYMBOL_NAME_OF(f)
#define COLLECTOR_SYMBOL_NAME_OF(f) #f

struct TransliterationLibrary {
  decltype(&utrans_openU) open = nullptr;
  decltype(&utrans_transUChars) transliterate = nullptr;
  decltype(&utrans_close) close = nullptr;
  std::string error;  // why the library is not there; empty when it is
};

const TransliterationLibrary& transliteration_library() {
  static const TransliterationLibrary library = [] {
    TransliterationLibrary loaded;
    void* handle = dlopen("libicui18n.so." U_ICU_VERSION_SHORT, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      const char* why = dlerror();
      loaded.error = why ? why : "libicui18n.so." U_ICU_VERSION_SHORT;
      return loaded;
    }
    loaded.open = reinterpret_cast<decltype(&utrans_openU)>(
        dlsym(handle, COLLECTOR_SYMBOL_NAME(utrans_openU)));
    loaded.transliterate = reinterpret_cast<decltype(&utrans_transUChars)>(
        dlsym(handle, COLLECTOR_SYMBOL_NAME(utrans_transUChars)));
    loaded.close = reinterpret_cast<decltype(&utrans_close)>(
        dlsym(handle, COLLECTOR_SYMBOL_NAME(utrans_close)));
    if (!loaded.open || !loaded.transliterate || !loaded.close) {
      loaded = TransliterationLibrary{};
      loaded.error = "libicui18n.so." U_ICU_VERSION_SHORT " 缺少 utrans 函数";
    }
    // The handle stays open: the functions are used until the process ends.
    return loaded;
  }();
  return library;
}

[[noreturn]] void missing_rules(const std::string& why) {
  throw Failure(FailureKind::kSystem, "ICU 缺少繁体转简体的转换规则: " + why);
}

struct TransliteratorClose {
  void operator()(UTransliterator* transliterator) const {
    transliteration_library().close(transliterator);
  }
};

// Building the transliterator reads its rules (a few milliseconds), and one
// instance must not be used by two threads at once: one per thread, kept.
UTransliterator* traditional_to_simplified(const TransliterationLibrary& library) {
  thread_local std::unique_ptr<UTransliterator, TransliteratorClose> instance;
  if (!instance) {
    const icu::UnicodeString id("Traditional-Simplified");
    UParseError parse_error;
    UErrorCode status = U_ZERO_ERROR;
    instance.reset(library.open(id.getBuffer(), id.length(), UTRANS_FORWARD, nullptr, 0,
                                &parse_error, &status));
    if (U_FAILURE(status) || !instance) {
      instance.reset();
      missing_rules(u_errorName(status));
    }
  }
  return instance.get();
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
  const TransliterationLibrary& library = transliteration_library();
  if (!library.open) missing_rules(library.error);
  UTransliterator* transliterator = traditional_to_simplified(library);

  const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  const int32_t length = unicode.length();
  // Folding seldom changes the length; where it grows past the room given,
  // ICU tells the length it needs and the text is folded again from the start.
  int32_t capacity = length + length / 4 + 16;
  std::vector<UChar> buffer;
  for (;;) {
    buffer.assign(unicode.getBuffer(), unicode.getBuffer() + length);
    buffer.resize(static_cast<std::size_t>(capacity));
    int32_t folded_length = length;
    int32_t limit = length;
    UErrorCode status = U_ZERO_ERROR;
    library.transliterate(transliterator, buffer.data(), &folded_length, capacity, 0, &limit,
                          &status);
    if (status == U_BUFFER_OVERFLOW_ERROR && folded_length > capacity) {
      capacity = folded_length;
      continue;
    }
    if (U_FAILURE(status)) missing_rules(u_errorName(status));
    buffer.resize(static_cast<std::size_t>(folded_length));
    break;
  }
  std::string out;
  icu::UnicodeString(false, buffer.data(), static_cast<int32_t>(buffer.size())).toUTF8String(out);
  return out;
}

}  // namespace common
