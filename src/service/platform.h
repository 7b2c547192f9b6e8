#pragma once

#include <string>

namespace service {

/// The operating system's name as the update service expects it: linux,
/// windows or darwin.
std::string platform_name();

}  // namespace service
