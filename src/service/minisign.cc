/*
 * Parses minisign public keys and signature files and checks a file against them with libsodium.
 * The parsers turn base64 text into fixed-size arrays; verify_file_signature then compares the key
 * ids, checks the signature over the file or its hash, and last the global signature over the
 * trusted comment. A mismatch at any step throws kUntrusted, so a normal return means that all
 * three held. Errors in reading the file are thrown as system failures instead.
 */
#include "service/minisign.h"

#include <sodium.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "common/failure.h"
#include "common/sodium_library.h"
#include "common/text.h"
#include "service/file_io.h"

namespace service {

namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";
constexpr const char* kSodiumFailure = "签名校验库无法初始化";

// Decodes padded standard base64 that must hold exactly `size` bytes.
std::vector<unsigned char> decode_exact(std::string_view text, std::size_t size, const char* what) {
  std::vector<unsigned char> bytes(size);
  std::size_t length = 0;
  const char* end = nullptr;
  int rc = sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length,
                             &end, sodium_base64_VARIANT_ORIGINAL);
  // Given an end pointer, libsodium stops at the first character that is not base64 without
  // calling it an error, so comparing end is what refuses trailing characters. The length test
  // refuses input that decodes to too few bytes.
  if (rc != 0 || end != text.data() + text.size() || length != size) {
    throw common::Failure(common::FailureKind::kUntrusted, std::string(what) + "格式错误");
  }
  return bytes;
}

// The array's size sets the number of bytes copied, so source must have at least N bytes left.
template <std::size_t N>
void copy_into(std::array<unsigned char, N>& target, const unsigned char* source) {
  std::memcpy(target.data(), source, N);
}

// Key ids as minisign prints them: the little-endian number in hexadecimal.
std::string key_id_text(const std::array<unsigned char, 8>& id) {
  static const char* const kHex = "0123456789ABCDEF";
  std::string text;
  // Walks from the last byte to the first, high half of each byte first: the bytes 01 02 03 04 05
  // 06 07 08 print as 0807060504030201.
  for (auto it = id.rbegin(); it != id.rend(); ++it) {
    text += kHex[*it >> 4];
    text += kHex[*it & 15];
  }
  return text;
}

// Splitting at "\n" leaves the "\r" of a CRLF file on the line. It would make the base64 decoding
// fail and add a byte to the trusted comment that was never signed.
std::string_view without_line_end(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  return line;
}

// Hashes the file in 64 KiB pieces, so memory use does not grow with its size. The hash has no key
// and the full 64 bytes; the length given to init must match the one given to final.
std::array<unsigned char, crypto_generichash_BYTES_MAX> blake2b_of_file(const std::string& path) {
  UniqueFd file = open_for_reading(path);
  crypto_generichash_state state;
  crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
  std::vector<unsigned char> buffer(64 * 1024);
  while (true) {
    ssize_t count = ::read(file.get(), buffer.data(), buffer.size());
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) throw common::system_failure(path, errno);
    if (count == 0) break;
    crypto_generichash_update(&state, buffer.data(), static_cast<unsigned long long>(count));
  }
  std::array<unsigned char, crypto_generichash_BYTES_MAX> hash{};
  crypto_generichash_final(&state, hash.data(), hash.size());
  return hash;
}

// A legacy signature covers the whole file; it is mapped rather than read
// so that a large package is not copied into memory.
bool legacy_signature_valid(const std::string& path, const Signature& signature,
                            const PublicKey& key) {
  UniqueFd file = open_for_reading(path);
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) throw common::system_failure(path, errno);
  auto size = static_cast<std::size_t>(info.st_size);
  // mmap refuses a length of zero, so an empty file is verified as an empty message without a
  // mapping.
  if (size == 0) {
    return crypto_sign_verify_detached(signature.signature.data(), nullptr, 0, key.key.data()) == 0;
  }
  void* data = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file.get(), 0);
  if (data == MAP_FAILED) throw common::system_failure(path, errno);
  bool valid = crypto_sign_verify_detached(signature.signature.data(),
                                           static_cast<const unsigned char*>(data), size,
                                           key.key.data()) == 0;
  ::munmap(data, size);
  return valid;
}

}  // namespace

PublicKey parse_public_key(std::string_view base64) {
  common::ensure_sodium(kSodiumFailure);
  std::string_view text = common::trim_view(base64);
  if (text.empty()) throw common::Failure(common::FailureKind::kUntrusted, "没有配置更新验证公钥");
  // The layout is 2 bytes of algorithm, 8 of key id and 32 of Ed25519 key, 42 in all, which gives
  // the offsets 2 and 10 used below.
  auto bytes = decode_exact(text, 2 + 8 + 32, "更新验证公钥");
  if (bytes[0] != 'E' || bytes[1] != 'd') {
    throw common::Failure(common::FailureKind::kUntrusted, "更新验证公钥的算法不受支持");
  }
  PublicKey key;
  copy_into(key.key_id, bytes.data() + 2);
  copy_into(key.key, bytes.data() + 10);
  return key;
}

Signature parse_signature(std::string_view text) {
  common::ensure_sodium(kSodiumFailure);
  auto lines = common::split(text, "\n");
  // Four lines are needed: untrusted comment, signature, trusted comment, global signature. Lines
  // after the fourth are ignored.
  if (lines.size() < 4)
    throw common::Failure(common::FailureKind::kUntrusted, "签名文件格式错误: 行数不足");
  std::string_view untrusted = without_line_end(lines[0]);
  std::string_view signature_line = without_line_end(lines[1]);
  std::string_view trusted = without_line_end(lines[2]);
  std::string_view global_line = without_line_end(lines[3]);
  if (untrusted.substr(0, kUntrustedPrefix.size()) != kUntrustedPrefix) {
    throw common::Failure(common::FailureKind::kUntrusted,
                          "签名文件格式错误: 缺少不受信任的注释行");
  }
  if (trusted.substr(0, kTrustedPrefix.size()) != kTrustedPrefix) {
    throw common::Failure(common::FailureKind::kUntrusted, "签名文件格式错误: 缺少受信任的注释行");
  }

  // Laid out like the public key, with a 64-byte signature in place of the 32-byte key: 74 bytes
  // in all.
  auto bytes = decode_exact(signature_line, 2 + 8 + 64, "签名");
  Signature signature;
  // The case of the second letter decides what was signed: "ED" stands for the BLAKE2b hash of the
  // file, "Ed" for the file's own bytes.
  if (bytes[0] == 'E' && bytes[1] == 'D') {
    signature.prehashed = true;
  } else if (bytes[0] == 'E' && bytes[1] == 'd') {
    signature.prehashed = false;
  } else {
    throw common::Failure(common::FailureKind::kUntrusted, "签名算法不受支持");
  }
  copy_into(signature.key_id, bytes.data() + 2);
  copy_into(signature.signature, bytes.data() + 10);
  // Copied without its prefix, because the global signature covers the comment's text alone.
  signature.trusted_comment = std::string(trusted.substr(kTrustedPrefix.size()));
  auto global = decode_exact(global_line, 64, "全局签名");
  copy_into(signature.global_signature, global.data());
  return signature;
}

void verify_file_signature(const std::string& path, const Signature& signature,
                           const PublicKey& key) {
  common::ensure_sodium(kSodiumFailure);
  // Comparing ids first lets a package signed with another key be reported with both ids rather
  // than as a plain mismatch. Equal ids prove nothing by themselves; the signature checks below do
  // that.
  if (signature.key_id != key.key_id) {
    throw common::Failure(common::FailureKind::kUntrusted,
                          "更新包由密钥 " + key_id_text(signature.key_id) +
                              " 签名，而不是更新验证公钥 " + key_id_text(key.key_id));
  }
  bool valid = false;
  if (signature.prehashed) {
    // Here the signed message is the 64-byte hash, not the file's contents.
    auto hash = blake2b_of_file(path);
    valid = crypto_sign_verify_detached(signature.signature.data(), hash.data(), hash.size(),
                                        key.key.data()) == 0;
  } else {
    valid = legacy_signature_valid(path, signature, key);
  }
  if (!valid)
    throw common::Failure(common::FailureKind::kUntrusted, "签名校验失败: 更新包与签名不符");

  // The global signature covers the 64 signature bytes followed directly by the trusted comment,
  // so a two-character comment makes a message of 66 bytes. Binding both together exposes a
  // comment that was edited or taken from another signature. The untrusted comment is part of
  // neither signed message.
  std::string signed_comment(signature.signature.begin(), signature.signature.end());
  signed_comment += signature.trusted_comment;
  if (crypto_sign_verify_detached(signature.global_signature.data(),
                                  reinterpret_cast<const unsigned char*>(signed_comment.data()),
                                  signed_comment.size(), key.key.data()) != 0) {
    throw common::Failure(common::FailureKind::kUntrusted, "签名校验失败: 受信任的注释被改动过");
  }
}

}  // namespace service
