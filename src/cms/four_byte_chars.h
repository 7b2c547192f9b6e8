#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cms/item_form.h"
#include "common/json.h"

namespace cms {

/// What is done with characters outside the Basic Multilingual Plane (4
/// bytes in UTF-8: most emoji, rare CJK ideographs). A MacCMS table created
/// as `utf8` stores 3 bytes a character at most; its database refuses the
/// whole insert and the site answers with an empty body.
enum class FourByteChars {
  kAuto,   // post as they are; after an empty reply, once more without them
  kStrip,  // remove them before every post
  kKeep,   // always post them as they are
};

/// The setting's value from the configuration's `four_byte_chars`; nullopt
/// for a value that is none of "auto", "strip", "keep".
std::optional<FourByteChars> four_byte_chars_named(const common::Json& value);

/// What removing the characters took out of a form.
struct StrippedChars {
  std::size_t removed = 0;          // characters removed
  std::vector<std::string> fields;  // names of the fields that held them, in form order
};

/// Whether any of the form's values holds a 4-byte character.
bool holds_four_byte_chars(const Form& form);

/// Removes every 4-byte character from the form's values.
StrippedChars strip_four_byte_chars(Form& form);

}  // namespace cms
