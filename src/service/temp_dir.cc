/*
 * Creates a uniquely named directory and ties its life to the object: `remove` deletes it and
 * reports errors, the destructor does so silently if that is still to be done.
 */
#include "service/temp_dir.h"

#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

#include "common/failure.h"
#include "service/file_io.h"

namespace service {

TempDir::TempDir(const std::filesystem::path& parent) {
  std::string pattern = (parent / "maccms-update-XXXXXX").string();
  // mkdtemp replaces the six X in place, so it needs a writable, null-terminated copy.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (!::mkdtemp(name.data())) throw common::system_failure(pattern, errno);
  path_ = name.data();
}

TempDir::~TempDir() {
  if (!removed_) {
    // The overload with an error code is used because an exception leaving a destructor would end
    // the program.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
}

void TempDir::remove() {
  std::filesystem::remove_all(path_);
  // Set only after success, so that a throw above leaves the destructor to try again.
  removed_ = true;
}

}  // namespace service
