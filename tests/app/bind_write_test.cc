// `maccms-collector bind --write` run from outside: the configuration it
// rewrites keeps what the operator gave it (owner, group, mode, a link to the
// real file, an edit made meanwhile), and a file bind could not read back is
// never written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/json.h"
#include "support/program_runner.h"
#include "support/test_server.h"
#include "support/text.h"

namespace {

namespace fs = std::filesystem;
using common::Json;
using testing_support::contains;
using testing_support::read_file;
using testing_support::RunResult;
using testing_support::TempDir;
using testing_support::TestServer;

// A target whose list has 电影 and a source whose 电影 bind maps to it.
class BindWriteTest : public ::testing::Test {
 protected:
  // The target gives 电影 the id 1 and the source gives it 5, so a mapping of 1 in the tests shows
  // that the target's id was written.
  BindWriteTest() {
    lists.serve("/api.php/provide/vod/",
                testing_support::json_reply(
                    R"({"code":1,"class":[{"type_id":1,"type_pid":0,"type_name":"电影"}]})"));
    lists.serve(
        "/source/api.php/provide/vod/",
        testing_support::json_reply(
            R"({"code":1,"list":[],"class":[{"type_id":5,"type_pid":0,"type_name":"电影"}]})"));
  }

  // The mapping is empty by default, which leaves 电影 for bind to fill in; a test that needs a full
  // mapping passes its own.
  Json config(const Json& mapping = Json::object()) const {
    return {{"maccms_url", lists.url("/")},
            {"api_key", "receive-password"},
            {"collect_urls", {{{"url", lists.url("/source/api.php/provide/vod/?ac=videolist")}}}},
            {"category_mapping", mapping}};
  }
  // Tests pass a path relative to the temporary folder, and the messages they expect repeat it in
  // that form.
  RunResult bind_write(const std::string& config_path) {
    return testing_support::run_program(testing_support::collector_binary(),
                                        {"bind", "-c", config_path, "--write"}, dir.path());
  }
  // lstat does not follow links, so a link put in place of the file would show its own mode.
  // ASSERT macros need a void function, hence ADD_FAILURE; the caller then goes on with a zeroed
  // struct.
  static struct stat status_of(const fs::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) ADD_FAILURE() << "cannot stat " << path;
    return info;
  }

  TestServer lists;
  TempDir dir;
};

// Replacing a file by a new one would normally give it the writer's group and default mode, so
// both are set to unusual values first and then checked on the rewritten file and on its backup.
TEST_F(BindWriteTest, KeepsTheFilesGroupAndMode) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to hand the file to another group";
  const std::string path = dir.write("config.json", config().dump(4));
  const gid_t nogroup = 65534;
  ASSERT_EQ(::chown(path.c_str(), 0, nogroup), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);

  RunResult result = bind_write("config.json");
  ASSERT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_TRUE(contains(result.out,
                       "已写入 config.json 的 category_mapping (原文件保存为 "
                       "config.json.bak)\n"))
      << result.out;
  EXPECT_EQ(Json::parse(read_file(path))["category_mapping"]["电影"], 1);
  for (const char* name : {"config.json", "config.json.bak"}) {
    struct stat info = status_of(dir / name);
    EXPECT_EQ(info.st_gid, nogroup) << name;
    // The mask drops the file type bits that st_mode also carries, leaving the permission bits to
    // compare with 0640.
    EXPECT_EQ(info.st_mode & 07777, 0640u) << name;
  }
}

// The link's target is relative, so it is resolved from the folder the link lies in. The new
// content and the backup must both end up beside the real file, not beside the link.
TEST_F(BindWriteTest, WritesThroughALinkedConfigurationToItsTarget) {
  const std::string real = dir.write("etc/site.json", config().dump(4));
  fs::create_symlink("etc/site.json", dir / "config.json");

  RunResult result = bind_write("config.json");
  ASSERT_EQ(result.status, 0) << result.out << result.err;
  // The message names the resolved path, and the temporary folder may itself be reached through a
  // link, so the expected text is resolved too.
  const std::string target = fs::canonical(real).string();
  EXPECT_TRUE(contains(
      result.out, "已写入 " + target + " 的 category_mapping (原文件保存为 " + target + ".bak)\n"))
      << result.out;
  // A rename onto the link's own path would have left a regular file here and the real
  // configuration unchanged.
  EXPECT_TRUE(fs::is_symlink(dir / "config.json"));
  EXPECT_EQ(Json::parse(read_file(real))["category_mapping"]["电影"], 1);
  EXPECT_EQ(Json::parse(read_file(real + ".bak")), config());
}

// The handler runs while bind waits for its answer, which places the edit between bind's reading
// of the file and its writing. Its reply equals the fixture's, so the edit is the one thing that
// differs from a run that succeeds.
TEST_F(BindWriteTest, EditMadeWhileTheListsAreReadIsNotLost) {
  const std::string path = dir.write("config.json", config().dump(4));
  Json edited = config();
  edited["threads"] = 2;
  // The operator saves an edit while bind waits for the target's list.
  lists.on("/api.php/provide/vod/", [&](const testing_support::RecordedRequest&) {
    // The temporary stream closes at the end of this statement, so the edit is on disk before the
    // reply goes out.
    std::ofstream(path, std::ios::trunc) << edited.dump(4);
    return testing_support::json_reply(
        R"({"code":1,"class":[{"type_id":1,"type_pid":0,"type_name":"电影"}]})");
  });

  RunResult result = bind_write("config.json");
  EXPECT_EQ(result.status, 1) << result.out << result.err;
  EXPECT_TRUE(contains(result.err, "无法写入配置文件 config.json: 读取之后文件已被修改"))
      << result.err;
  EXPECT_FALSE(contains(result.out, "已写入")) << result.out;
  EXPECT_EQ(Json::parse(read_file(path)), edited);
  // Refusal comes before the backup too: no copy is left behind.
  EXPECT_FALSE(fs::exists(dir / "config.json.bak"));
}

TEST_F(BindWriteTest, MappingTheReaderCouldNotReadBackIsNotWritten) {
  // As many names as a JSON object may hold; bind would add one more.
  Json mapping = Json::object();
  // The names run from 分类0 to 分类9999, none of them 电影, so the entry bind adds would be the
  // 10001st.
  for (int i = 0; i < 10000; ++i) mapping["分类" + std::to_string(i)] = 1;
  const std::string text = config(mapping).dump(4);
  const std::string path = dir.write("config.json", text);

  RunResult result = bind_write("config.json");
  EXPECT_EQ(result.status, 1) << result.out << result.err;
  EXPECT_TRUE(contains(result.err,
                       "无法写入配置文件 config.json: 写入后的配置将无法读取 "
                       "(JSON对象的成员超过 10000 个，无法读取)"))
      << result.err;
  // Compared as a bool, so a failure prints the short message and not two texts of 10000 entries.
  EXPECT_TRUE(read_file(path) == text) << "the file was changed";
  EXPECT_FALSE(fs::exists(dir / "config.json.bak"));
}

}  // namespace
