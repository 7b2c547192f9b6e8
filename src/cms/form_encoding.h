#pragma once

#include <string>
#include <string_view>

#include "cms/item_form.h"

namespace cms {

/// Standard form encoding (application/x-www-form-urlencoded) of UTF-8 text.
std::string form_encode(std::string_view text);

/// A MacCMS v10 site URL-decodes every received value once more after the
/// form decoding, which turns "+" into a blank and "%xx" into a byte. Escaping
/// "%" as "%25" and "+" as "%2B" beforehand makes the value arrive unchanged.
std::string escape_for_second_decoding(std::string_view value);

/// The form as an application/x-www-form-urlencoded body of UTF-8 text, each
/// value escaped for the second decoding first when `double_encode` is on.
std::string encode_form(const Form& form, bool double_encode);

}  // namespace cms
