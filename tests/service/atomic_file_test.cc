#include "service/atomic_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/files.h"

namespace {

using testing_support::read_file;
using testing_support::TempDir;

// The working folder of the test process for one scope.
class WorkingFolder {
 public:
  explicit WorkingFolder(const std::string& folder) : before_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~WorkingFolder() { std::filesystem::current_path(before_); }

 private:
  std::filesystem::path before_;
};

TEST(AtomicFileTest, ABareFileNameIsReplacedInTheWorkingFolder) {
  TempDir dir;
  dir.write("state.json", "old");
  auto entries = [&dir] {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      ++count;
    }
    return count;
  };
  {
    WorkingFolder here(dir.path());
    service::AtomicFile file("state.json");
    file.write("new");
    // The replacement is written beside its target, not in the root folder.
    EXPECT_EQ(entries(), 2u);
    file.commit();
  }
  EXPECT_EQ(read_file(dir.path("state.json")), "new");
  EXPECT_EQ(entries(), 1u) << "the temporary file stays behind";
}

}  // namespace
