/*
 * Keeps the first sodium_init result, so a failed start throws on every call.
 */
#include "common/sodium_library.h"

#include <sodium.h>

#include "common/failure.h"

namespace common {

void ensure_sodium(const char* failure) {
  static const int status = sodium_init();
  if (status < 0) throw Failure(FailureKind::kSystem, failure);
}

}  // namespace common
