/*
 * Picks the name at compile time; a target that is neither Windows nor Apple yields "linux".
 */
#include "service/platform.h"

namespace service {

std::string platform_name() {
#if defined(_WIN32)
  return "windows";
#elif defined(__APPLE__)
  return "darwin";
#else
  return "linux";
#endif
}

}  // namespace service
