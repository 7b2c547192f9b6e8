#pragma once

#include <map>
#include <string>
#include <string_view>

namespace demo {

/// PHP's urldecode: "+" is a blank, "%" with two hex digits a byte, any
/// other "%" stays as it is.
std::string php_urldecode(std::string_view text);

/// A posted form as a MacCMS v10 receive API sees it: the body's fields
/// decoded (the later of two equal names wins), then every value trimmed of
/// PHP's blanks and URL-decoded a second time, as its input filter
/// "trim,urldecode" does.
std::map<std::string, std::string> received_fields(std::string_view body);

}  // namespace demo
