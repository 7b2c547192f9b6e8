/*
 * Checks the wording that exceptions get when they are shown to an operator. One function yields
 * the plain text and another puts a heading and the kind or type name before that same text, for
 * the program's own failures as well as standard ones. System error numbers are translated into
 * fixed phrases, with or without a path.
 */
#include "common/failure.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <system_error>

namespace {

using common::Failure;
using common::FailureKind;

// What the operator reads for each failure that can reach a stage's end.
TEST(FailureTest, EachFailureIsWordedForTheOperator) {
  const std::filesystem::filesystem_error denied(
      "create_directories", "/opt/app", std::make_error_code(std::errc::permission_denied));
  const struct {
    const char* label;
    // Braced initialization keeps the temporaries bound here alive as long as the array. Holding a
    // reference also avoids slicing, so the real type, such as std::bad_alloc, can still be named
    // in the trace.
    const std::exception& failure;
    std::string text;   // {e}
    std::string trace;  // {stack_trace}
  } cases[] = {
      {"own", Failure(FailureKind::kForm, "页面的 'page' 应为数字，而不是文本"),
       "页面的 'page' 应为数字，而不是文本",
       "异常类型: 格式不符: 页面的 'page' 应为数字，而不是文本"},
      {"fatal", common::Fatal(FailureKind::kMissing, "配置文件 'c.json' 不存在"),
       "配置文件 'c.json' 不存在", "异常类型: 不存在: 配置文件 'c.json' 不存在"},
      {"memory", std::bad_alloc(), "内存不足", "异常类型: std::bad_alloc: 内存不足"},
      {"file system", denied, "无法访问文件 '/opt/app': 权限不足",
       "异常类型: 系统错误: 无法访问文件 '/opt/app': 权限不足"},
      {"other", std::logic_error("坏的状态"), "坏的状态", "异常类型: std::logic_error: 坏的状态"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(common::describe(c.failure), c.text) << c.label;
    EXPECT_EQ(common::stack_trace(c.failure), c.trace) << c.label;
  }
}

// An errno value becomes a failure of kind kSystem whose message joins the path and the reason.
TEST(FailureTest, SystemReasonsInTheOperatorsWords) {
  EXPECT_EQ(common::system_failure("/x/y", ENOENT).message(),
            "无法访问文件 '/x/y': 文件或目录不存在");
  EXPECT_EQ(common::system_failure("/x/y", ENOENT).kind(), FailureKind::kSystem);
  EXPECT_EQ(common::system_reason(EISDIR), "这是一个目录");
  // A rare error keeps its number, so that it can be looked up.
  EXPECT_EQ(common::system_reason(EXDEV).rfind("系统错误 " + std::to_string(EXDEV) + " (", 0), 0u);
}

}  // namespace
