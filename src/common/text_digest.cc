#include "common/text_digest.h"

#include <sodium.h>

#include "common/failure.h"

namespace common {

TextDigest digest_of(std::string_view text) {
  static const int sodium_status = sodium_init();
  if (sodium_status < 0) throw Failure(FailureKind::kSystem, "摘要库无法初始化");
  TextDigest digest{};
  crypto_generichash(digest.data(), digest.size(),
                     reinterpret_cast<const unsigned char*>(text.data()), text.size(), nullptr, 0);
  return digest;
}

}  // namespace common
