#pragma once

#include <cstddef>
#include <string_view>

#include "common/json.h"

namespace common {

/// Texts up to this size may be read by read_json_fast. Its reader reserves
/// about fourteen times the text's size while it reads (and touches about
/// three times), so larger texts are left to the library's reader.
inline constexpr std::size_t kFastJsonLimit = 4 * 1024 * 1024;

/// Reads `text` with a SIMD reader. True, with `out` set, only when the
/// value is exactly what the library's reader builds from it: the same
/// kinds (a non-negative integer is unsigned), the same key order, a
/// repeated key in its first place with its last value. False, with `out`
/// untouched, whenever the text is refused or the value could differ:
/// larger than kFastJsonLimit, nested deeper than kMaxJsonDepth, an object
/// wider than kMaxJsonMembers, a number the library reads otherwise (an
/// integer too large for 64 bits, the integer "-0"). The
/// caller then reads the text the library's way, which decides. Each thread
/// reads with a reader of its own.
bool read_json_fast(std::string_view text, Json& out);

}  // namespace common
