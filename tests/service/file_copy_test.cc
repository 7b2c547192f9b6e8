/*
 * Exercises the copying of a source tree over an existing target tree, using real files in a
 * scratch directory. The fixture creates both roots; each test fills them, runs copy_files() once
 * and inspects the target. Files are expected to be replaced under their names with mode and times
 * taken from the source, while files the source lacks stay. The refusal tests also check that
 * nothing was changed on the way to the exception.
 */
#include "service/file_copy.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/dir_snapshot.h"
#include "support/file_modes.h"

namespace {

namespace fs = std::filesystem;
using service_testing::mode_of;
using service_testing::read_file;
using service_testing::write_file;
using testing_support::TempDir;

// The assertion leaves only this helper when it fails; the test is marked as failed but runs on.
void set_times(const fs::path& path, time_t accessed, time_t modified) {
  struct timespec times[2] = {{accessed, 0}, {modified, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

class CopyFilesTest : public ::testing::Test {
 protected:
  // Must be declared before the two paths, which are built from it while the fixture is
  // constructed.
  TempDir scratch;
  fs::path source = scratch / "source";
  fs::path target = scratch / "target";

  void SetUp() override {
    fs::create_directories(source);
    fs::create_directories(target);
  }
};

TEST_F(CopyFilesTest, ReplacesAndAddsFilesAndKeepsTheRest) {
  write_file(source / "tool", "new tool", 0755);
  write_file(source / "lib/deep/data.txt", "data");
  write_file(target / "tool", "old tool", 0700);
  write_file(target / "notes.txt", "mine");
  write_file(target / "lib/other.txt", "other");

  service::copy_files(source.string(), target.string());

  EXPECT_EQ(read_file(target / "tool"), "new tool");
  EXPECT_EQ(read_file(target / "lib/deep/data.txt"), "data");
  EXPECT_EQ(read_file(target / "notes.txt"), "mine");
  EXPECT_EQ(read_file(target / "lib/other.txt"), "other");
  // No temporary file is left beside the replaced ones.
  auto entries = service_testing::snapshot(target);
  EXPECT_EQ(entries.size(), 6u);
}

TEST_F(CopyFilesTest, KeepsPermissionBitsAndTimes) {
  write_file(source / "run.sh", "#!/bin/sh\n", 0750);
  write_file(source / "readonly.txt", "r", 0444);
  // The two times differ so that a copy which swapped them, or used one for both, would be
  // noticed.
  set_times(source / "run.sh", 1'500'000'000, 1'600'000'000);
  // The old file is writable and the new one is not, so the expected 0444 can only come from the
  // source.
  write_file(target / "readonly.txt", "old", 0644);

  service::copy_files(source.string(), target.string());

  EXPECT_EQ(mode_of(target / "run.sh"), 0750u);
  EXPECT_EQ(mode_of(target / "readonly.txt"), 0444u);
  struct stat info {};
  ASSERT_EQ(::stat((target / "run.sh").c_str(), &info), 0);
  EXPECT_EQ(info.st_atim.tv_sec, 1'500'000'000);
  EXPECT_EQ(info.st_mtim.tv_sec, 1'600'000'000);
}

// A running executable cannot be written in place ("text file busy"), and a
// copy broken off half-way must not leave a torn file: the new file takes
// the old one's name, while whoever holds the old one keeps it whole.
TEST_F(CopyFilesTest, ReplacesFilesByRenamingNotByWritingInPlace) {
  write_file(source / "tool", "new tool", 0755);
  write_file(target / "tool", "old tool", 0755);
  // Both names now refer to the same file data. Writing into target/tool would change held-image
  // as well, while a rename leaves it with the old bytes.
  fs::create_hard_link(target / "tool", scratch / "held-image");

  service::copy_files(source.string(), target.string());

  EXPECT_EQ(read_file(target / "tool"), "new tool");
  EXPECT_EQ(read_file(scratch / "held-image"), "old tool");
}

TEST_F(CopyFilesTest, RefusesToWriteThroughALinkedDirectory) {
  TempDir elsewhere;
  write_file(source / "plugins/p.so", "plugin");
  // Following this link would put p.so outside the target, so the directory it leads to must still
  // be empty after the exception.
  fs::create_directory_symlink(elsewhere.path(), target / "plugins");

  EXPECT_ANY_THROW(service::copy_files(source.string(), target.string()));
  EXPECT_TRUE(fs::is_empty(elsewhere.path()));
}

TEST_F(CopyFilesTest, AFileCannotReplaceADirectory) {
  write_file(source / "data", "file");
  write_file(target / "data/kept.txt", "kept");

  EXPECT_ANY_THROW(service::copy_files(source.string(), target.string()));
  EXPECT_EQ(read_file(target / "data/kept.txt"), "kept");
  // The two entries are the directory data and the file kept.txt in it.
  EXPECT_EQ(service_testing::snapshot(target).size(), 2u);  // no temporary file left behind
}

}  // namespace
