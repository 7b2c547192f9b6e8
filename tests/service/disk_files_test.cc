// A report or state file the program makes gets the process's umask, as a
// file made by open(2) would (a service's UMask= keeps it from others); a
// file it replaces keeps the mode it had.
#include "service/disk_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/file_modes.h"

namespace {

using service_testing::mode_of;
using service_testing::read_file;
using service_testing::write_file;
using testing_support::TempDir;

// Sets the process's umask for one test and puts the old one back.
class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(old_); }
  ScopedUmask(const ScopedUmask&) = delete;
  ScopedUmask& operator=(const ScopedUmask&) = delete;

 private:
  mode_t old_;
};

TEST(DiskFilesTest, NewFileGetsTheUmaskAndAReplacedFileKeepsItsMode) {
  TempDir dir;
  struct Case {
    mode_t umask;
    mode_t new_mode;
  } cases[] = {{0022, 0644}, {0027, 0640}, {0077, 0600}, {0002, 0664}};
  for (const auto& c : cases) {
    ScopedUmask mask(c.umask);
    const auto path = dir / "report.json";
    std::filesystem::remove(path);
    service::disk_files().replace_file(path.string(), "{}");
    EXPECT_EQ(mode_of(path), c.new_mode) << std::oct << c.umask;
    EXPECT_EQ(read_file(path), "{}");
  }

  ScopedUmask mask(0022);
  write_file(dir / "state.json", "old", 0600);
  service::disk_files().replace_file((dir / "state.json").string(), "new");
  EXPECT_EQ(mode_of(dir / "state.json"), 0600u);
  EXPECT_EQ(read_file(dir / "state.json"), "new");
}

}  // namespace
