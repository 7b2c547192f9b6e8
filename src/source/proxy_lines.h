#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace source {

/// Where a proxy list text is split into lines.
enum class LineEnds {
  kAny,     // LF, CR LF or CR (a proxy file)
  kLfOnly,  // LF alone; a CR before it goes with the trimming (an endpoint's body)
};

/// The proxy URLs of a proxy list text: each line trimmed, empty lines and
/// lines beginning with "#" skipped. A byte-order mark is kept.
std::vector<std::string> proxy_lines(std::string_view text, LineEnds ends);

/// The whole content of a proxy file, which must be UTF-8. Throws
/// common::Failure when it cannot be read or is not UTF-8.
std::string read_proxy_file(const std::string& path);

}  // namespace source
