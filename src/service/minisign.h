#pragma once

#include <array>
#include <string>
#include <string_view>

namespace service {

/// A minisign public key: the publisher's Ed25519 key and the 8-byte id that
/// every signature made with its secret half carries.
struct PublicKey {
  std::array<unsigned char, 8> key_id{};
  std::array<unsigned char, 32> key{};
};

/// The contents of a minisign signature file (.minisig).
struct Signature {
  /// "ED" signatures cover the BLAKE2b-512 hash of the file (minisign's
  /// default); legacy "Ed" signatures cover the file itself.
  bool prehashed = true;
  std::array<unsigned char, 8> key_id{};
  std::array<unsigned char, 64> signature{};
  /// The text after "trusted comment: "; the global signature covers it.
  std::string trusted_comment;
  std::array<unsigned char, 64> global_signature{};
};

/// Reads a public key in minisign's base64 form ("RW..."). Throws
/// common::Failure when the text is empty or not such a key.
PublicKey parse_public_key(std::string_view base64);

/// Reads a signature file: untrusted comment, signature, trusted comment and
/// global signature lines. Throws common::Failure when it is malformed.
Signature parse_signature(std::string_view text);

/// Returns when `signature` is a valid signature of the file at `path` by
/// `key`, its trusted comment included; otherwise throws common::Failure
/// with the reason (other key, changed file, changed comment).
void verify_file_signature(const std::string& path, const Signature& signature,
                           const PublicKey& key);

}  // namespace service
