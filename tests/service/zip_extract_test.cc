#include "service/zip_extract.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/dir_snapshot.h"
#include "support/file_modes.h"
#include "support/thrown_failure.h"
#include "support/zip_builder.h"

namespace {

using testing_support::thrown_failure;

namespace fs = std::filesystem;
using service_testing::make_zip;
using service_testing::mode_of;
using service_testing::read_file;
using service_testing::write_file;
using service_testing::zip_dir;
using service_testing::ZipMember;
using testing_support::TempDir;

class ZipExtractTest : public ::testing::Test {
 protected:
  TempDir scratch;
  fs::path zip_path = scratch / "update.zip";
  fs::path target = scratch / "extracted";

  void SetUp() override { fs::create_directories(target); }

  void extract(const std::string& bytes) {
    write_file(zip_path, bytes);
    service::extract_zip(zip_path.string(), target.string());
  }
};

TEST_F(ZipExtractTest, UnpacksDirectoriesFilesModesAndTimes) {
  ZipMember tool{"maccms-collector", "binary", S_IFREG | 0755, 1'650'000'000};
  ZipMember stored{"docs/readme.txt", "read me", S_IFREG | 0640, 1'600'000'000, false};
  ZipMember dos{"dos.txt", "from a DOS packer", std::nullopt};
  extract(make_zip({zip_dir("docs/"), zip_dir("empty/"), tool, stored, dos}));

  EXPECT_EQ(read_file(target / "maccms-collector"), "binary");
  EXPECT_EQ(mode_of(target / "maccms-collector"), 0755u);
  EXPECT_EQ(read_file(target / "docs/readme.txt"), "read me");
  EXPECT_EQ(mode_of(target / "docs/readme.txt"), 0640u);
  EXPECT_EQ(mode_of(target / "dos.txt"), 0644u);
  EXPECT_TRUE(fs::is_directory(target / "empty"));
  struct stat info {};
  ASSERT_EQ(::stat((target / "maccms-collector").c_str(), &info), 0);
  // ZIP times have a two-second resolution.
  EXPECT_NEAR(static_cast<double>(info.st_mtim.tv_sec), 1'650'000'000.0, 2.0);
}

TEST_F(ZipExtractTest, SpecialBitsOfMembersAreDropped) {
  extract(make_zip({{"setuid", "x", S_IFREG | 04755}}));
  EXPECT_EQ(mode_of(target / "setuid"), 0755u);
}

TEST_F(ZipExtractTest, MembersLeavingTheDirectoryAreRefusedBeforeAnythingIsWritten) {
  for (const char* name : {"../evil.txt", "docs/../../evil.txt", "/tmp/evil.txt", "..\\evil.txt",
                           "C:/evil.txt", "c:evil.txt"}) {
    std::string bytes = make_zip({{"first.txt", "harmless"}, {name, "evil"}});
    auto failure = thrown_failure([&] { extract(bytes); });
    ASSERT_TRUE(failure) << name;
    EXPECT_EQ(failure->kind(), common::FailureKind::kUntrusted) << name;
    EXPECT_TRUE(fs::is_empty(target)) << name;
  }
  EXPECT_EQ(service_testing::snapshot(scratch.path()).size(), 2u);  // update.zip, extracted
}

TEST_F(ZipExtractTest, SymbolicLinkMembersAreRefused) {
  std::string bytes = make_zip({{"link", "/etc/passwd", S_IFLNK | 0777}});
  // Refused, not reported as a damaged archive.
  auto failure = thrown_failure([&] { extract(bytes); });
  ASSERT_TRUE(failure) << "a link member was unpacked";
  EXPECT_EQ(failure->kind(), common::FailureKind::kUntrusted);
  EXPECT_EQ(failure->message(), "更新包中的成员 'link' 是符号链接，拒绝解压");
  EXPECT_TRUE(fs::is_empty(target));
}

TEST_F(ZipExtractTest, HarmlessDotStepsStayInside) {
  extract(make_zip({{"./a/./b.txt", "b"}, {"c//d.txt", "d"}}));
  EXPECT_EQ(read_file(target / "a/b.txt"), "b");
  EXPECT_EQ(read_file(target / "c/d.txt"), "d");
}

// Replaces the first occurrence of `from` in the archive bytes.
std::string patched(std::string bytes, const std::string& from, const std::string& to) {
  auto at = bytes.find(from);
  EXPECT_NE(at, std::string::npos);
  return bytes.replace(at, from.size(), to);
}

// Sets a little-endian 32-bit field at every signature `header` + `offset`.
std::string with_field(std::string bytes, const std::string& header, std::size_t offset,
                       std::uint32_t value) {
  for (auto at = bytes.find(header); at != std::string::npos; at = bytes.find(header, at + 1)) {
    for (int i = 0; i < 4; ++i)
      bytes[at + offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  }
  return bytes;
}

TEST_F(ZipExtractTest, DamagedArchivesAreInvalid) {
  const std::string stored =
      make_zip({{"data.txt", "stored contents", S_IFREG | 0644, 1'600'000'000, false}});
  const std::string deflated = make_zip({{"data.txt", std::string(4096, 'z')}});
  const std::string local_header("PK\x03\x04", 4);
  const std::string central_header("PK\x01\x02", 4);
  struct Case {
    const char* label;
    std::string bytes;
  } cases[] = {
      {"not a ZIP", "this is plain text, not an archive"},
      {"empty file", ""},
      {"truncated", stored.substr(0, stored.size() / 2)},
      {"truncated deflated", deflated.substr(0, deflated.size() - 30)},
      {"bad CRC", patched(stored, "stored contents", "STORED contents")},
      {"2 GB claimed size", with_field(with_field(stored, local_header, 22, 0x80000000u),
                                       central_header, 24, 0x80000000u)},
  };
  for (const auto& c : cases) {
    auto failure = thrown_failure([&] { extract(c.bytes); });
    ASSERT_TRUE(failure) << c.label;
    EXPECT_EQ(failure->kind(), common::FailureKind::kArchive) << c.label;
  }
}

}  // namespace
