#include "common/text_digest.h"

#include <sodium.h>

#include "common/sodium_library.h"

namespace common {

TextDigest digest_of(std::string_view text) {
  ensure_sodium("摘要库无法初始化");
  TextDigest digest{};
  crypto_generichash(digest.data(), digest.size(),
                     reinterpret_cast<const unsigned char*>(text.data()), text.size(), nullptr, 0);
  return digest;
}

}  // namespace common
