#include "service/package_install.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "support/file_modes.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;
using service_testing::write_file;
using testing_support::TempDir;

struct InstallCase {
  const char* name;
  const char* program_dir;  // under the scratch folder; the package's bin folder is "bin"
  // This answer is given for the program file, the next one for any other path, such as its
  // folder. Replacing a file by renaming needs write access to the folder, so the two are varied
  // separately.
  bool program_replaceable;
  bool folder_replaceable;
  bool expected;
};

class PackageInstallTest : public ::testing::TestWithParam<InstallCase> {};

TEST_P(PackageInstallTest, ProgramsTheSelfUpdateMustLeaveToApt) {
  const InstallCase& c = GetParam();
  TempDir scratch;
  const fs::path program = scratch / c.program_dir / "maccms-collector";
  write_file(program, "program", 0755);
  service::PackageLayout layout;
  layout.bin_dir = scratch / "bin";
  // Holds references to the test's locals, so the layout must not be used after the test body
  // ends.
  layout.replaceable = [&](const fs::path& path) {
    return path == program ? c.program_replaceable : c.folder_replaceable;
  };
  EXPECT_EQ(service::installed_by_package(program, layout), c.expected);
}

// The case names become part of the test names, so they must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, PackageInstallTest,
    ::testing::Values(InstallCase{"InTheBinFolderAndNotReplaceable", "bin", false, false, true},
                      InstallCase{"InTheBinFolderInAFolderNotReplaceable", "bin", true, false,
                                  true},
                      InstallCase{"InTheBinFolderAndReplaceable", "bin", true, true, false},
                      InstallCase{"ElsewhereAndNotReplaceable", "opt", false, false, false},
                      InstallCase{"InASubfolderOfTheBinFolder", "bin/old", false, false, false}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST(PackageInstall, APathThroughALinkCountsWhereItLeads) {
  TempDir scratch;
  write_file(scratch / "bin" / "maccms-collector", "program", 0755);
  fs::create_directory_symlink(scratch / "bin", scratch / "link");
  service::PackageLayout layout;
  layout.bin_dir = scratch / "bin";
  // Nothing is replaceable here, so the location alone decides: the link leads into the bin
  // folder, and an empty path lies nowhere.
  layout.replaceable = [](const fs::path&) { return false; };
  EXPECT_TRUE(service::installed_by_package(scratch / "link" / "maccms-collector", layout));
  EXPECT_FALSE(service::installed_by_package("", layout));
}

// Root may write anywhere, yet a root-owned program in the bin folder is the
// package manager's; one some other user owns is not.
TEST(PackageInstall, RootLeavesRootOwnedProgramsToTheirPackage) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to hand the files to another user";
  TempDir scratch;
  const fs::path program = scratch / "bin" / "maccms-collector";
  write_file(program, "program", 0755);
  service::PackageLayout layout;  // the real answer to "replaceable"
  layout.bin_dir = scratch / "bin";
  EXPECT_TRUE(service::installed_by_package(program, layout));
  const uid_t nobody = 65534;
  // Program and folder both change owner. The process can write to them before and after, so only
  // the owner can turn the answer around.
  ASSERT_EQ(::chown(program.c_str(), nobody, nobody), 0);
  ASSERT_EQ(::chown((scratch / "bin").c_str(), nobody, nobody), 0);
  EXPECT_FALSE(service::installed_by_package(program, layout));
}

}  // namespace
