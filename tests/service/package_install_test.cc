#include "service/package_install.h"

#include <gtest/gtest.h>

#include "service/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using service_testing::ScratchDir;
using service_testing::write_file;

struct InstallCase {
  const char* name;
  const char* program_dir;  // under the scratch folder; the package's bin folder is "bin"
  bool writable;
  bool listed_by_dpkg;
  bool expected;
};

class PackageInstallTest : public ::testing::TestWithParam<InstallCase> {};

TEST_P(PackageInstallTest, ProgramsTheSelfUpdateMustLeaveToApt) {
  const InstallCase& c = GetParam();
  ScratchDir scratch;
  const fs::path program = scratch / c.program_dir / "maccms-collector";
  write_file(program, "program", 0755);
  service::PackageLayout layout;
  layout.bin_dir = scratch / "bin";
  layout.file_list = scratch / "maccms-collector.list";
  write_file(layout.file_list,
             "/.\n/usr\n/usr/bin\n" + (c.listed_by_dpkg ? program.string() + "\n" : std::string()));
  layout.writable = [&c](const fs::path&) { return c.writable; };
  EXPECT_EQ(service::installed_by_package(program, layout), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PackageInstallTest,
    ::testing::Values(InstallCase{"InTheBinFolderAndNotWritable", "bin", false, false, true},
                      InstallCase{"InTheBinFolderWritableAndOwnedByDpkg", "bin", true, true, true},
                      InstallCase{"InTheBinFolderWritableAndNotDpkgs", "bin", true, false, false},
                      InstallCase{"ElsewhereAndNotWritable", "opt", false, false, false},
                      InstallCase{"InASubfolderOfTheBinFolder", "bin/old", false, false, false}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST(PackageInstall, APathThroughALinkCountsWhereItLeads) {
  ScratchDir scratch;
  write_file(scratch / "bin" / "maccms-collector", "program", 0755);
  fs::create_directory_symlink(scratch / "bin", scratch / "link");
  service::PackageLayout layout;
  layout.bin_dir = scratch / "bin";
  layout.writable = [](const fs::path&) { return false; };
  EXPECT_TRUE(service::installed_by_package(scratch / "link" / "maccms-collector", layout));
  EXPECT_FALSE(service::installed_by_package("", layout));
}

}  // namespace
