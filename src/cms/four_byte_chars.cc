#include "cms/four_byte_chars.h"

namespace cms {

namespace {

// A UTF-8 lead byte of a 4-byte sequence.
bool four_byte_lead(unsigned char byte) { return byte >= 0xF0 && byte <= 0xF4; }

bool continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

std::optional<FourByteChars> four_byte_chars_named(const common::Json& value) {
  if (value == "auto") return FourByteChars::kAuto;
  if (value == "strip") return FourByteChars::kStrip;
  if (value == "keep") return FourByteChars::kKeep;
  return std::nullopt;
}

bool holds_four_byte_chars(const Form& form) {
  for (const auto& [name, value] : form) {
    for (char byte : value) {
      if (four_byte_lead(static_cast<unsigned char>(byte))) return true;
    }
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
