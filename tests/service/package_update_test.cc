/*
 * Runs the whole self-update against a local HTTP server: download, signature check, unpacking,
 * configuration merge and deployment. The fixture sets up a program directory with an operator's
 * files and a separate parent for temporary files. A test publishes a package with its signature,
 * calls update() and then inspects files and log records. Success must leave the operator's
 * settings in force, and a refusal must leave the program directory unchanged. In the tests that
 * look at it, the temporary parent has to be empty afterwards.
 */
#include "service/package_update.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/dir_snapshot.h"
#include "support/fake_clock.h"
#include "support/file_modes.h"
#include "support/log_capture.h"
#include "support/minisign_signer.h"
#include "support/test_server.h"
#include "support/zip_builder.h"

namespace {

namespace fs = std::filesystem;
using common::Level;
using service_testing::make_publisher_key;
using service_testing::make_zip;
using service_testing::minisign_file;
using service_testing::public_key_text;
using service_testing::PublisherKey;
using service_testing::read_file;
using service_testing::snapshot;
using service_testing::write_file;
using service_testing::ZipMember;
using testing_support::FakeClock;
using testing_support::LogCapture;
using testing_support::Reply;
using testing_support::TempDir;
using testing_support::TestServer;

Reply bytes_reply(int status, const std::string& body) {
  Reply reply;
  reply.status = status;
  reply.body = body;
  reply.content_type = "application/octet-stream";
  return reply;
}

// The operator's settings in GBK: {"name": "电影站", "a": 1, "b": null, "list": [1, 2], "obj":
// {"x": 1}}
const std::string kOperatorConfigGbk =
    "{\"name\": \"\xB5\xE7\xD3\xB0\xD5\xBE\", \"a\": 1, \"b\": null, \"list\": [1, 2], "
    "\"obj\": {\"x\": 1}}";

class PackageUpdateTest : public ::testing::Test {
 protected:
  TempDir scratch;
  // Built from scratch above, so the declaration order matters.
  fs::path program_dir = scratch / "program";
  fs::path temp_parent = scratch / "tmp";
  TestServer server;
  FakeClock clock;
  // Takes the clock declared before it, so the two must keep this order.
  net::HttpSession session{net::default_transport(), {}, net::RetryPolicy{}, clock};
  PublisherKey publisher = make_publisher_key();
  LogCapture logs;

  void SetUp() override {
    write_file(program_dir / "maccms-collector", "old program", 0755);
    // The mode 0600 is there to be found again after the merge has rewritten the file.
    write_file(program_dir / "config.json", kOperatorConfigGbk, 0600);
    write_file(program_dir / "proxies.txt", "http://proxy:8080\n");
    fs::create_directories(temp_parent);
  }

  std::string package_url() const { return server.url("/releases/update.zip"); }

  // Serves the package and, unless empty, its signature file beside it.
  void publish(const std::string& package, const std::string& signature) {
    // Serving a path again replaces its earlier reply, which lets one test publish a series of
    // packages.
    server.serve("/releases/update.zip", bytes_reply(200, package));
    server.serve("/releases/update.zip.minisig", signature.empty()
                                                     ? bytes_reply(404, "no such file")
                                                     : bytes_reply(200, signature));
  }

  // Only the key varies between calls; session, directories and package URL come from the fixture.
  // The result is false when the update was refused or could not be downloaded.
  bool update(const std::string& key) {
    service::Deployment deployment;
    deployment.session = &session;
    deployment.public_key = key;
    deployment.program_dir = program_dir;
    deployment.temp_parent = temp_parent;
    return service::download_and_update(deployment, package_url());
  }
};

// Holds a newer program, a configuration that overlaps the operator's, and a file in a folder the
// program directory does not have yet.
std::string release_package() {
  return make_zip({
      {"maccms-collector", "new program", S_IFREG | 0755},
      {"config.json", R"({"a": 2, "b": 3, "c": 4, "list": [2, 3], "obj": {"x": 2, "y": 5}})"},
      {"docs/changes.txt", "what changed"},
  });
}

TEST_F(PackageUpdateTest, DeploysASignedPackageAndMergesTheConfiguration) {
  const std::string package = release_package();
  publish(package, minisign_file(publisher, package));

  ASSERT_TRUE(update(public_key_text(publisher)));

  EXPECT_EQ(read_file(program_dir / "maccms-collector"), "new program");
  EXPECT_EQ(service_testing::mode_of(program_dir / "maccms-collector"), 0755u);
  EXPECT_EQ(read_file(program_dir / "docs/changes.txt"), "what changed");
  EXPECT_EQ(read_file(program_dir / "proxies.txt"), "http://proxy:8080\n");
  // Operator values win, in the operator's member order; GBK became UTF-8.
  EXPECT_EQ(read_file(program_dir / "config.json"),
            "{\n    \"name\": \"电影站\",\n    \"a\": 1,\n    \"b\": 3,\n    \"list\": [\n"
            "        1,\n        2,\n        3\n    ],\n    \"obj\": {\n        \"x\": 1,\n"
            "        \"y\": 5\n    },\n    \"c\": 4\n}");
  EXPECT_EQ(service_testing::mode_of(program_dir / "config.json"), 0600u);
  EXPECT_TRUE(fs::is_empty(temp_parent));

  auto info = logs.messages(Level::kInfo);
  // The records follow the order of the steps, so the indexes below also check that the signature
  // was accepted before anything was unpacked.
  ASSERT_EQ(info.size(), 7u);
  EXPECT_EQ(info[0], "开始下载更新: " + package_url());
  // The name of the temporary directory varies after this prefix, so only the beginning and the
  // end of the message are compared.
  EXPECT_EQ(info[1].rfind("更新包下载完成: " + temp_parent.string() + "/maccms-update-", 0), 0u);
  EXPECT_EQ(info[1].substr(info[1].size() - 11), "/update.zip");
  EXPECT_EQ(info[2], "更新包签名验证通过");
  EXPECT_EQ(info[3].substr(info[3].size() - 10), "/extracted");
  EXPECT_EQ(info[4], "检测到配置文件，进行差异化合并");
  EXPECT_EQ(info[5], "配置文件差异化合并完成");
  EXPECT_EQ(info[6], "更新包部署完成，已更新到最新版本");
  EXPECT_TRUE(logs.messages(Level::kError).empty());
}

TEST_F(PackageUpdateTest, APackageConfigurationWithoutAnOperatorOneIsCopiedAsItIs) {
  fs::remove(program_dir / "config.json");
  const std::string package = release_package();
  // The legacy form is used here so that it also passes through a complete update.
  publish(package, minisign_file(publisher, package, service_testing::SignatureForm::kLegacy));

  ASSERT_TRUE(update(public_key_text(publisher)));
  // The text is still on one line. A merge would have written it with indentation, so this shows a
  // plain copy.
  EXPECT_EQ(read_file(program_dir / "config.json"),
            R"({"a": 2, "b": 3, "c": 4, "list": [2, 3], "obj": {"x": 2, "y": 5}})");
  EXPECT_FALSE(logs.has(Level::kInfo, "检测到配置文件，进行差异化合并"));
}

TEST_F(PackageUpdateTest, AnUnreadableOperatorConfigurationIsKeptByteForByte) {
  // The bytes \xFF\xFF are valid in neither UTF-8 nor GBK, so the file cannot be read and there is
  // nothing to merge into.
  const std::string unreadable = "{\"name\": \"\xFF\xFF\", \"a\": 1}";
  write_file(program_dir / "config.json", unreadable);
  const std::string package = release_package();
  publish(package, minisign_file(publisher, package));

  // An unreadable configuration does not stop the update: the other files are deployed, and the
  // problem is only logged.
  ASSERT_TRUE(update(public_key_text(publisher)));
  EXPECT_EQ(read_file(program_dir / "config.json"), unreadable);
  EXPECT_EQ(read_file(program_dir / "maccms-collector"), "new program");
  EXPECT_TRUE(logs.has_containing(Level::kError, "无法读取当前配置文件: "));
  EXPECT_FALSE(logs.has(Level::kInfo, "配置文件差异化合并完成"));
}

TEST_F(PackageUpdateTest, AnUnreadablePackageConfigurationCountsAsEmpty) {
  const std::string package = make_zip({{"config.json", "{not json"}});
  publish(package, minisign_file(publisher, package));

  ASSERT_TRUE(update(public_key_text(publisher)));
  EXPECT_TRUE(logs.has_containing(Level::kError, "无法读取更新包中的配置文件: "));
  // With nothing to merge in, b stays null and no member is added. The file is still rewritten,
  // now as indented UTF-8.
  EXPECT_EQ(read_file(program_dir / "config.json"),
            "{\n    \"name\": \"电影站\",\n    \"a\": 1,\n    \"b\": null,\n    \"list\": [\n"
            "        1,\n        2\n    ],\n    \"obj\": {\n        \"x\": 1\n    }\n}");
}

// Every refusal leaves the program directory exactly as it was.
TEST_F(PackageUpdateTest, RefusedPackagesChangeNothing) {
  const std::string package = release_package();
  const std::string good_signature = minisign_file(publisher, package);
  std::string changed = package;
  // Flips one bit in the middle and keeps the length, so only the signature can reveal it.
  changed[changed.size() / 2] ^= 0x01;
  // The last argument turns compression off. The file's bytes then appear as they are in the
  // archive, where the next step can find them.
  const std::string stored =
      make_zip({{"maccms-collector", "new program", S_IFREG | 0755, 1'600'000'000, false}});
  std::string bad_crc = stored;
  // Three bytes replace three, so sizes and offsets still fit and only the recorded checksum
  // disagrees with the data.
  bad_crc.replace(bad_crc.find("new program"), 3, "NEW");
  const std::string not_zip = "<html>maintenance</html>";
  // A ZIP ends with a record of at least 22 bytes that leads to its directory. Cutting 40 bytes
  // removes it, so the archive cannot be opened.
  const std::string truncated = package.substr(0, package.size() - 40);
  // The first member is harmless on purpose: the second one must cause the whole package to be
  // refused.
  const std::string escaping = make_zip({{"maccms-collector", "new"}, {"../outside.txt", "x"}});
  const std::string absolute = make_zip({{"/tmp/outside.txt", "x"}});
  // In a ZIP a symbolic link is a member with the link file type whose content is the path it
  // leads to.
  const std::string link = make_zip({{"maccms-collector", "/bin/sh", S_IFLNK | 0777}});
  PublisherKey stranger = make_publisher_key();
  const std::string key = public_key_text(publisher);

  // The broken archives carry a valid signature of their own bytes, so they pass the signature
  // check and are refused while unpacking. Archives that cannot be read are logged with their own
  // beginning, 更新包解压失败, and the other refusals with 更新过程异常.
  struct Case {
    const char* label;
    std::string served;     // the package as served
    std::string signature;  // empty: no .minisig beside it
    std::string key;
    std::string error;  // the ERROR record's beginning
  } cases[] = {
      {"unsigned", package, "", key, "更新过程异常: 更新包没有签名: 服务器返回状态码 404"},
      {"garbled signature", package, "untrusted comment: x\n???\n", key,
       "更新过程异常: 签名文件格式错误"},
      {"another key", package, minisign_file(stranger, package), key, "更新过程异常: 更新包由密钥"},
      {"one changed byte", changed, good_signature, key,
       "更新过程异常: 签名校验失败: 更新包与签名不符"},
      {"no key configured", package, good_signature, "", "更新过程异常: 没有配置更新验证公钥"},
      {"not a ZIP", not_zip, minisign_file(publisher, not_zip), key,
       "更新包解压失败: 无效的ZIP文件"},
      {"truncated", truncated, minisign_file(publisher, truncated), key,
       "更新包解压失败: 无效的ZIP文件"},
      {"bad CRC", bad_crc, minisign_file(publisher, bad_crc), key, "更新包解压失败: 无效的ZIP文件"},
      {"member leaving the directory", escaping, minisign_file(publisher, escaping), key,
       "更新过程异常: 更新包中的成员 '../outside.txt' 会离开解压目录，拒绝解压"},
      {"absolute member", absolute, minisign_file(publisher, absolute), key,
       "更新过程异常: 更新包中的成员 '/tmp/outside.txt' 是绝对路径，拒绝解压"},
      {"symbolic link member", link, minisign_file(publisher, link), key,
       "更新过程异常: 更新包中的成员 'maccms-collector' 是符号链接，拒绝解压"},
  };
  // Taken once before the loop: since no case may change anything, each one is compared with the
  // same state.
  const auto before = snapshot(program_dir);
  for (const auto& c : cases) {
    // A capture for each case, so the records of earlier cases do not count towards the single
    // error expected.
    LogCapture case_logs;
    publish(c.served, c.signature);
    EXPECT_FALSE(update(c.key)) << c.label;
    auto errors = case_logs.messages(Level::kError);
    ASSERT_EQ(errors.size(), 1u) << c.label;
    // rfind() with position 0 can match only at the start, which makes this a prefix comparison.
    EXPECT_EQ(errors[0].rfind(c.error, 0), 0u) << c.label << ": " << errors[0];
    EXPECT_EQ(snapshot(program_dir), before) << c.label;
    EXPECT_TRUE(fs::is_empty(temp_parent)) << c.label;
    bool unpacked = case_logs.has_containing(Level::kInfo, "更新包解压完成");
    EXPECT_FALSE(unpacked) << c.label;
  }
  // The absolute member names a path outside the fixture's directories, which the snapshots do not
  // cover.
  EXPECT_FALSE(fs::exists("/tmp/outside.txt"));
}

TEST_F(PackageUpdateTest, DownloadFailuresChangeNothing) {
  const auto before = snapshot(program_dir);
  // No signature is published here, because the download of the package itself already fails. One
  // reply is an error status, the other breaks off the transfer.
  struct Case {
    const char* label;
    Reply reply;
  } cases[] = {
      {"missing package", bytes_reply(404, "gone")},
      {"broken transfer",
       [] {
         Reply reply = bytes_reply(200, "");
         reply.drop = true;
         return reply;
       }()},
  };
  for (const auto& c : cases) {
    LogCapture case_logs;
    server.serve("/releases/update.zip", c.reply);
    EXPECT_FALSE(update(public_key_text(publisher))) << c.label;
    EXPECT_TRUE(case_logs.has_containing(Level::kError, "下载更新包失败: ")) << c.label;
    EXPECT_EQ(snapshot(program_dir), before) << c.label;
    EXPECT_TRUE(fs::is_empty(temp_parent)) << c.label;
  }
}

TEST_F(PackageUpdateTest, ALargePackageArrivesWhole) {
  std::string big(256 * 1024, '\0');
  // The pattern repeats every 251 bytes, beginning 0, 138, 25. As 251 is prime, blocks of 1024 or
  // 4096 bytes do not line up with it, so a lost or swapped block would change the content.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 7919) % 251);
  // Stored without compression, so the full 256 KiB really cross the connection; the repeating
  // pattern would otherwise shrink to very little.
  const std::string package = make_zip({{"data.bin", big, S_IFREG | 0644, 1'600'000'000, false}});
  publish(package, minisign_file(publisher, package));

  ASSERT_TRUE(update(public_key_text(publisher)));
  EXPECT_EQ(read_file(program_dir / "data.bin"), big);
}

}  // namespace
