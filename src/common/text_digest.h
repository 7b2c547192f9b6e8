#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace common {

/// A 128-bit BLAKE2b digest of a text. A set of digests stands for a set of
/// long texts, such as the page URLs of a run, in a fraction of their memory;
/// two texts share a digest with a chance far below that of a memory fault.
using TextDigest = std::array<unsigned char, 16>;

TextDigest digest_of(std::string_view text);

/// Hashes a digest for unordered containers: its bytes are uniform already.
struct TextDigestHash {
  std::size_t operator()(const TextDigest& digest) const noexcept {
    std::size_t value;
    std::memcpy(&value, digest.data(), sizeof value);
    return value;
  }
};

}  // namespace common
