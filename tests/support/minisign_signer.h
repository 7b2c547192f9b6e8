#pragma once

#include <sodium.h>

#include <array>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace service_testing {

/// A publisher's key pair made for a test, written out in minisign's formats
/// (as `minisign -G` and `minisign -S` write them) by the functions below.
struct PublisherKey {
  std::array<unsigned char, 8> key_id{};
  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> public_key{};
  std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secret_key{};
};

inline std::string to_base64(const std::vector<unsigned char>& bytes) {
  std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  text.resize(text.size() - 1);  // the terminating NUL
  return text;
}

template <std::size_t N>
void append(std::vector<unsigned char>& bytes, const std::array<unsigned char, N>& part) {
  bytes.insert(bytes.end(), part.begin(), part.end());
}

inline PublisherKey make_publisher_key() {
  if (sodium_init() < 0) throw std::runtime_error("libsodium unavailable");
  PublisherKey key;
  crypto_sign_keypair(key.public_key.data(), key.secret_key.data());
  randombytes_buf(key.key_id.data(), key.key_id.size());
  return key;
}

/// The public key as the build setting holds it: "RW" followed by base64.
inline std::string public_key_text(const PublisherKey& key) {
  std::vector<unsigned char> bytes{'E', 'd'};
  append(bytes, key.key_id);
  append(bytes, key.public_key);
  return to_base64(bytes);
}

enum class SignatureForm { kPrehashed, kLegacy };

inline std::array<unsigned char, crypto_sign_BYTES> sign_bytes(const PublisherKey& key,
                                                               const unsigned char* data,
                                                               std::size_t size) {
  std::array<unsigned char, crypto_sign_BYTES> signature{};
  crypto_sign_detached(signature.data(), nullptr, data, size, key.secret_key.data());
  return signature;
}

/// A .minisig file for `content` signed by `key`, in the prehashed ("ED")
/// form minisign writes by default or the legacy ("Ed") one of `minisign -l`.
inline std::string minisign_file(
    const PublisherKey& key, std::string_view content,
    SignatureForm form = SignatureForm::kPrehashed,
    const std::string& trusted_comment = "timestamp:1700000000\tfile:update.zip\thashed") {
  const auto* data = reinterpret_cast<const unsigned char*>(content.data());
  std::array<unsigned char, crypto_sign_BYTES> signature{};
  std::vector<unsigned char> line{'E', 'd'};
  if (form == SignatureForm::kPrehashed) {
    line[1] = 'D';
    std::array<unsigned char, crypto_generichash_BYTES_MAX> hash{};
    crypto_generichash(hash.data(), hash.size(), data, content.size(), nullptr, 0);
    signature = sign_bytes(key, hash.data(), hash.size());
  } else {
    signature = sign_bytes(key, data, content.size());
  }
  append(line, key.key_id);
  append(line, signature);

  std::vector<unsigned char> commented(signature.begin(), signature.end());
  commented.insert(commented.end(), trusted_comment.begin(), trusted_comment.end());
  auto global = sign_bytes(key, commented.data(), commented.size());

  return "untrusted comment: signature from minisign secret key\n" + to_base64(line) +
         "\ntrusted comment: " + trusted_comment + "\n" +
         to_base64(std::vector<unsigned char>(global.begin(), global.end())) + "\n";
}

}  // namespace service_testing
