/*
 * Computes the signatures that the two signing chat robots expect, both as base64 of an
 * HMAC-SHA256 built with libsodium. They differ in what serves as key and what as message, so the
 * two callers are not interchangeable.
 */
#include "service/robot_signature.h"

#include <sodium.h>

#include <string>

namespace service {

std::string hmac_sha256_base64(std::string_view key, std::string_view message) {
  crypto_auth_hmacsha256_state state;
  // The init, update and final calls are used because they accept a key of any length, unlike the
  // one-shot function with its fixed key size.
  crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(key.data()),
                              key.size());
  crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(message.data()),
                                message.size());
  unsigned char digest[crypto_auth_hmacsha256_BYTES];
  crypto_auth_hmacsha256_final(&state, digest);
  constexpr int kVariant = sodium_base64_VARIANT_ORIGINAL;
  // The computed length includes a terminating NUL: a 32-byte digest needs 44 characters plus 1.
  std::string encoded(sodium_base64_ENCODED_LEN(sizeof digest, kVariant), '\0');
  sodium_bin2base64(encoded.data(), encoded.size(), digest, sizeof digest, kVariant);
  encoded.resize(encoded.size() - 1);  // the terminating NUL
  return encoded;
}

std::string dingtalk_sign(std::string_view secret, long long timestamp_ms) {
  // The secret is both the key and the second line of the message.
  return hmac_sha256_base64(secret, std::to_string(timestamp_ms) + "\n" + std::string(secret));
}

std::string feishu_sign(std::string_view secret, long long timestamp_seconds) {
  // Here timestamp and secret together form the key, and the signed message is empty.
  return hmac_sha256_base64(std::to_string(timestamp_seconds) + "\n" + std::string(secret), "");
}

}  // namespace service
