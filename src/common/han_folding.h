#pragma once

#include <string>
#include <string_view>

namespace common {

/// UTF-8 text with traditional Chinese characters replaced by their
/// simplified forms (ICU's Traditional-Simplified transliteration), so that
/// 連續劇 and 连续剧 compare equal. Other characters are kept; bytes that are
/// not valid UTF-8 become U+FFFD. Throws common::Failure when ICU lacks the
/// transliteration.
std::string fold_traditional(std::string_view text);

}  // namespace common
