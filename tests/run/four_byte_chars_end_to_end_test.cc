// The built program against the demo site storing like a `utf8` table, with
// records holding an emoji: by default each is posted once more without it.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "common/json.h"
#include "support/demo_site.h"
#include "support/files.h"
#include "support/program_runner.h"

namespace {

using testing_support::DemoSite;
using testing_support::RunResult;
using testing_support::TempDir;

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST(FourByteCharsEndToEndTest, RecordsWithAnEmojiReachASiteWhoseTableRefusesThem) {
  struct Case {
    const char* mode;
    bool stored_without_emoji;
  } cases[] = {{"auto", true}, {"keep", false}};
  for (const auto& c : cases) {
    DemoSite site({"--utf8-table"});
    TempDir dir;
    // Every record of the second source gets the emoji in its remarks.
    std::string config =
        std::regex_replace(site.demo_config(std::string(R"("four_byte_chars": ")") + c.mode + "\""),
                           std::regex("\"资源站B\""), "\"资源站B😀\"");
    dir.write("config.json", config);
    RunResult run = testing_support::run_collector(dir);
    ASSERT_EQ(run.status, 0) << run.err;

    std::size_t with_remark = 0;
    for (const auto& record : site.records()) {
      const std::string remarks = record.value("vod_remarks", "");
      EXPECT_EQ(remarks.find("😀"), std::string::npos) << remarks;
      with_remark += remarks.find("资源站B") != std::string::npos;
    }
    std::size_t retried = occurrences(
        run.err,
        "含 4 字节字符(表情等)，站点数据表不支持，已去除后重新提交 (1 个字符, 字段: vod_remarks)");
    std::size_t hinted =
        occurrences(run.err, "记录含 4 字节字符(表情等)，站点返回空内容多半是数据表不支持");
    if (c.stored_without_emoji) {
      EXPECT_GT(with_remark, 0u) << c.mode;
      // Records of both sources were stored by the first to post them.
      EXPECT_GE(retried, with_remark) << c.mode << run.err;
      EXPECT_EQ(hinted, 0u) << c.mode;
      EXPECT_NE(run.out.find("入库失败: 0 条"), std::string::npos) << run.out;
    } else {
      EXPECT_EQ(with_remark, 0u) << c.mode;
      EXPECT_EQ(retried, 0u) << c.mode;
      EXPECT_GT(hinted, 0u) << c.mode << run.err;
      EXPECT_EQ(run.out.find("入库失败: 0 条"), std::string::npos) << run.out;
    }
  }
}

}  // namespace
