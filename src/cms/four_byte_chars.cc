#include "cms/four_byte_chars.h"

#include <cstdint>
#include <cstring>
#include <string_view>

namespace cms {

namespace {

// A UTF-8 lead byte of a 4-byte sequence.
bool four_byte_lead(unsigned char byte) { return byte >= 0xF0 && byte <= 0xF4; }

bool continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Every record's form is checked: eight bytes are looked at a time, and
// only a word with a byte of the form 0xFx is looked at byte by byte.
bool holds_four_byte_lead(std::string_view text) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHighNibbles = 0xF0F0F0F0F0F0F0F0ULL;
  std::size_t at = 0;
  for (; at + 8 <= text.size(); at += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + at, 8);
    // A zero byte here is a byte whose high nibble is F.
    std::uint64_t other = (word & kHighNibbles) ^ kHighNibbles;
    if (((other - kOnes) & ~other & (kOnes << 7)) == 0) continue;
    for (std::size_t i = at; i < at + 8; ++i) {
      if (four_byte_lead(static_cast<unsigned char>(text[i]))) return true;
    }
  }
  for (; at < text.size(); ++at) {
    if (four_byte_lead(static_cast<unsigned char>(text[at]))) return true;
  }
  return false;
}

}  // namespace

std::optional<FourByteChars> four_byte_chars_named(const common::Json& value) {
  if (value == "auto") return FourByteChars::kAuto;
  if (value == "strip") return FourByteChars::kStrip;
  if (value == "keep") return FourByteChars::kKeep;
  return std::nullopt;
}

bool holds_four_byte_chars(const Form& form) {
  for (const auto& [name, value] : form) {
    if (holds_four_byte_lead(value)) return true;
  }
  return false;
}

StrippedChars strip_four_byte_chars(Form& form) {
  StrippedChars stripped;
  for (auto& [name, value] : form) {
    std::string kept;
    std::size_t removed = 0;
    for (std::size_t at = 0; at < value.size();) {
      if (!four_byte_lead(static_cast<unsigned char>(value[at]))) {
        kept.push_back(value[at++]);
        continue;
      }
      ++removed;
      ++at;
      for (int i = 0; i < 3 && at < value.size() && continuation(value[at]); ++i) ++at;
    }
    if (removed == 0) continue;
    value = std::move(kept);
    stripped.removed += removed;
    stripped.fields.push_back(name);
  }
  return stripped;
}

}  // namespace cms
