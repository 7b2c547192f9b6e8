#include "service/config_rewrite.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "common/failure.h"
#include "support/file_modes.h"

namespace {

namespace fs = std::filesystem;
using service_testing::mode_of;
using service_testing::read_file;
using service_testing::write_file;
using testing_support::TempDir;

const std::string kOld = "{\"api_key\": \"secret\"}";
const std::string kNew = "{\"api_key\": \"secret\", \"category_mapping\": {}}";

struct Owner {
  uid_t user;
  gid_t group;
  bool operator==(const Owner&) const = default;
};

Owner owner_of(const fs::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) throw std::runtime_error("cannot stat " + path.string());
  return {info.st_uid, info.st_gid};
}

TEST(RewriteConfigFileTest, FileAndBackupKeepTheFilesOwnerGroupAndMode) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to hand the file to another user";
  TempDir dir;
  const fs::path config = dir / "config.json";
  write_file(config, kOld, 0640);
  const Owner nobody{65534, 65534};
  ASSERT_EQ(::chown(config.c_str(), nobody.user, nobody.group), 0);
  // A backup left wider by hand is narrowed to the file's mode.
  write_file(dir / "config.json.bak", "older", 0644);

  service::ConfigRewrite rewrite = service::rewrite_config_file(config, kOld, kNew);
  EXPECT_EQ(rewrite.file, config);
  EXPECT_EQ(rewrite.backup, dir / "config.json.bak");
  EXPECT_EQ(read_file(config), kNew);
  EXPECT_EQ(read_file(rewrite.backup), kOld);
  for (const fs::path& written : {config, rewrite.backup}) {
    EXPECT_EQ(mode_of(written), 0640u) << written;
    EXPECT_EQ(owner_of(written), nobody) << written;
  }
  // No temporary file is left beside them.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

TEST(RewriteConfigFileTest, LinkedConfigurationIsWrittenThroughToItsTarget) {
  TempDir dir;
  const fs::path real = dir / "etc" / "site.json";
  write_file(real, kOld, 0600);
  fs::create_directories(dir / "work");
  const fs::path link = dir / "work" / "config.json";
  fs::create_symlink("../etc/site.json", link);

  service::ConfigRewrite rewrite = service::rewrite_config_file(link, kOld, kNew);
  EXPECT_EQ(rewrite.file, fs::canonical(real));
  EXPECT_EQ(rewrite.backup, fs::canonical(real).string() + ".bak");
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(read_file(real), kNew);
  EXPECT_EQ(read_file(dir / "etc" / "site.json.bak"), kOld);
  EXPECT_EQ(mode_of(dir / "etc" / "site.json.bak"), 0600u);
  EXPECT_FALSE(fs::exists(dir / "work" / "config.json.bak"));
}

TEST(RewriteConfigFileTest, PlantedBackupLinkIsReplacedNotFollowed) {
  TempDir dir;
  const fs::path config = dir / "config.json";
  write_file(config, kOld, 0600);
  const fs::path victim = dir / "victim";
  write_file(victim, "untouched", 0644);
  fs::create_symlink(victim, dir / "config.json.bak");

  service::rewrite_config_file(config, kOld, kNew);
  EXPECT_EQ(read_file(victim), "untouched");
  EXPECT_EQ(mode_of(victim), 0644u);
  EXPECT_FALSE(fs::is_symlink(dir / "config.json.bak"));
  EXPECT_EQ(read_file(dir / "config.json.bak"), kOld);
  EXPECT_EQ(mode_of(dir / "config.json.bak"), 0600u);
}

TEST(RewriteConfigFileTest, RefusesBeforeChangingAnything) {
  TempDir dir;
  const fs::path config = dir / "config.json";
  const struct {
    const char* what;
    std::string on_disk;
    fs::path path;
    const char* said;
  } cases[] = {
      {"edited since it was read", kOld + " ", config, "读取之后文件已被修改"},
      {"no configuration there", kOld, dir / "missing.json", "missing.json"},
      {"a directory", kOld, dir.path(), "不是普通文件"},
  };
  for (const auto& c : cases) {
    write_file(config, c.on_disk, 0600);
    write_file(dir / "config.json.bak", "older", 0600);
    try {
      service::rewrite_config_file(c.path, kOld, kNew);
      ADD_FAILURE() << c.what << ": written";
    } catch (const common::Failure& failure) {
      EXPECT_NE(std::string(failure.what()).find(c.said), std::string::npos)
          << c.what << ": " << failure.what();
    }
    EXPECT_EQ(read_file(config), c.on_disk) << c.what;
    EXPECT_EQ(read_file(dir / "config.json.bak"), "older") << c.what;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2)
        << c.what;
  }
}

}  // namespace
