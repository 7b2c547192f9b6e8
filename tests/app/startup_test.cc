// The program run from outside, as an operator runs it: command line, start-up
// messages, exit statuses and the statistics report.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/program_runner.h"
#include "support/silent_listener.h"
#include "support/text.h"

// Starts the collector binary as a child process and checks its exit status, standard output and
// log records on standard error. Most tests write a config.json into a temporary folder through
// the fixture, run the program there to its end and search the captured text. Tests that need the
// program while it is still running, or that must not hang with it, use RunningProgram and wait
// for a log record first. One test spawns the child by hand, because it needs a standard output
// whose reader is already gone.
extern char** environ;

namespace {

using testing_support::collector_binary;
using testing_support::contains;
using testing_support::run_program;
using testing_support::RunResult;
using testing_support::TempDir;

// A configuration whose run needs no network: its sources have no url.
std::string offline_config(const std::string& extra = "") {
  // `extra` is the text of further members without braces: passing "threads": "4" ends the object
  // with , "threads": "4"}. The comma is added only when there is something to follow it, since a
  // trailing comma would be a syntax error.
  return R"({"maccms_url": "cms.example.invalid", "api_key": "k", "check_update": false,
             "show_ad": false, "collect_urls": [{"remark": "no url"}])" +
         std::string(extra.empty() ? "" : ", " + extra) + "}";
}

class StartupTest : public ::testing::Test {
 protected:
  // Replaces config.json in the fixture's folder and runs there without -c, so the program finds
  // it by its default name. Runs within one test share the folder, and with it whatever files an
  // earlier run left; a test that needs an untouched folder makes its own TempDir.
  RunResult run_with(const std::string& config, std::vector<std::string> arguments = {}) {
    dir.write("config.json", config);
    return run_program(collector_binary(), arguments, dir.path());
  }
  TempDir dir;
};

TEST_F(StartupTest, VersionAloneIgnoresEverythingElse) {
  // No missing.json exists in the folder, so the empty standard error shows that -v ends the
  // program before the configuration is looked for.
  RunResult result = run_program(collector_binary(), {"-v", "-c", "missing.json"}, dir.path());
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "苹果CMS影视资源采集工具 版本: 1.0.0\n");
  EXPECT_EQ(result.err, "");
}

TEST_F(StartupTest, HelpAndRejectedCommandLines) {
  RunResult help = run_program(collector_binary(), {"--help"}, dir.path());
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(contains(help.out, "苹果CMS影视资源采集工具"));
  EXPECT_TRUE(contains(help.out, "配置文件路径"));
  EXPECT_TRUE(contains(help.out, "日志级别 (DEBUG, INFO, WARNING, ERROR)"));
  EXPECT_TRUE(contains(help.out, "显示版本信息"));
  // A stray positional argument, an unknown option and an option without its value all end with
  // status 2, with the message on standard error only.
  for (std::vector<std::string> bad :
       {std::vector<std::string>{"extra"}, std::vector<std::string>{"--unknown"},
        std::vector<std::string>{"-c"}}) {
    RunResult rejected = run_program(collector_binary(), bad, dir.path());
    EXPECT_EQ(rejected.status, 2) << bad[0];
    EXPECT_EQ(rejected.out, "") << bad[0];
    EXPECT_FALSE(rejected.err.empty()) << bad[0];
  }
}

TEST_F(StartupTest, UnreadableConfigurationsEndStartUpWithStatusZero) {
  // Two groups with different messages: a trailing comma and a leading byte order mark count as
  // bad JSON syntax, while an array as the root, a byte that is not UTF-8 and 5000 nested arrays
  // end in the general failure.
  struct Case {
    std::string content;
    std::string expected;
  } cases[] = {
      {R"({"a": 1,})", "ERROR - 配置文件 config.json 格式不正确，请检查JSON语法"},
      {"\xEF\xBB\xBF{}", "ERROR - 配置文件 config.json 格式不正确，请检查JSON语法"},
      {"[1, 2]", "ERROR - 程序执行出错: "},
      {"{\"maccms_url\": \"\xFF\"}", "ERROR - 程序执行出错: "},
      {std::string(5000, '[') + std::string(5000, ']'), "ERROR - 程序执行出错: "},
  };
  for (const auto& c : cases) {
    RunResult result = run_with(c.content);
    EXPECT_EQ(result.status, 0) << c.content.substr(0, 20);
    EXPECT_TRUE(contains(result.err, c.expected)) << result.err;
    EXPECT_EQ(result.out, "");
  }
  // The fixture's folder still holds the last case's config.json, so testing the default name as
  // missing takes a new folder.
  TempDir empty_dir;
  RunResult missing = run_program(collector_binary(), {}, empty_dir.path());
  EXPECT_TRUE(contains(missing.err, "ERROR - 配置文件 config.json 不存在"));
  EXPECT_EQ(missing.status, 0);
  RunResult missing_here = run_program(collector_binary(), {"-c", "nope.json"}, dir.path());
  EXPECT_TRUE(contains(missing_here.err, "ERROR - 配置文件 nope.json 不存在"));
  EXPECT_EQ(missing_here.status, 0);
}

// With --fail-on-errors a run that cannot start says so by its status, with
// the same ERROR as without; `check` keeps its own status.
TEST_F(StartupTest, StartUpFailuresExitFiveWithFailOnErrors) {
  struct Case {
    std::string content;  // empty: no configuration file
    std::string expected;
    int lenient_status;  // without --fail-on-errors
  } cases[] = {
      {"{\"a\": 1,\n \"b\": }",
       "ERROR - 配置文件 config.json 格式不正确，请检查JSON语法 (第 2 行第 7 列)\n", 0},
      {"", "ERROR - 配置文件 config.json 不存在", 0},
      {"[1, 2]", "ERROR - 程序执行出错: ", 0},
      {R"({"collect_urls": "http://a/"})", "ERROR - 程序执行出错: ", 0},
      {R"({"maccms_url": "x", "api_key": "k", "check_update": false, "show_ad": false})",
       "ERROR - 未配置采集URL，无法开始采集", 0},
      {offline_config(R"("threads": "four")"), "ERROR - 程序异常: ", 1},
  };
  for (const auto& c : cases) {
    // A folder per case keeps an earlier config.json from standing in for the case that must have
    // none.
    TempDir case_dir;
    if (!c.content.empty()) case_dir.write("config.json", c.content);
    RunResult strict = run_program(collector_binary(), {"--fail-on-errors"}, case_dir.path());
    EXPECT_EQ(strict.status, 5) << c.content;
    EXPECT_TRUE(contains(strict.err, c.expected)) << strict.err;
    EXPECT_EQ(strict.out, "");
    RunResult lenient = run_program(collector_binary(), {}, case_dir.path());
    EXPECT_EQ(lenient.status, c.lenient_status) << c.content;
    EXPECT_TRUE(contains(lenient.err, c.expected)) << lenient.err;
    // `check` gives 1 for every case, also for those where a plain run gives 0, and
    // --fail-on-errors does not turn that into 5.
    RunResult check =
        run_program(collector_binary(), {"check", "--fail-on-errors"}, case_dir.path());
    EXPECT_EQ(check.status, 1) << c.content;
  }
}

// Hostile configurations end start-up at once: nested a million levels deep
// with the deep member first, a mapping wider than any object the reader
// takes, a file larger than any configuration.
TEST_F(StartupTest, OversizedConfigurationsEndStartUpAtOnce) {
  // The objects are never closed, so the text is also incomplete JSON; the expected nesting
  // message shows that reading stops at the depth limit, long before the end. At 6 bytes a level
  // the file is about 6 MB, below the 16 MiB limit that would otherwise answer first.
  std::string deep = R"({"category_mapping": )";
  for (int i = 0; i < 1'000'000; ++i) deep += R"({"a": )";
  std::string wide = R"({"category_mapping": {)";
  // The bound is inclusive, giving 10001 different keys from "0" to "10000". The result is
  // well-formed JSON, yet the program reports it with the syntax message.
  for (int i = 0; i <= 10000; ++i) wide += (i ? ", \"" : "\"") + std::to_string(i) + "\": 1";
  wide += "}}";
  // 16 << 20 is 16777216 spaces; with the two braces the file is 2 bytes over 16 MiB, though its
  // content is a valid empty object.
  std::string large = "{}" + std::string(16 << 20, ' ');
  struct Case {
    std::string content;
    std::string expected;
  } cases[] = {
      {deep, "ERROR - 程序执行出错: JSON的嵌套超过 1000 层，无法读取\n"},
      {wide, "ERROR - 配置文件 config.json 格式不正确，请检查JSON语法\n"},
      {large, "ERROR - 程序执行出错: 配置文件 'config.json' 超过 16 MiB\n"},
  };
  for (const auto& c : cases) {
    RunResult result = run_with(c.content);
    EXPECT_EQ(result.status, 0) << c.expected;
    EXPECT_TRUE(contains(result.err, c.expected)) << result.err.substr(0, 500);
    EXPECT_EQ(result.out, "");
  }
}

// A FIFO or a device at the configuration path is refused without reading:
// neither waits for a writer nor reads an endless device.
TEST_F(StartupTest, ConfigurationThatIsNotARegularFileIsRefused) {
  std::string fifo = dir.path() + "/fifo.json";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {fifo, std::string("/dev/zero")}) {
    // RunningProgram with a bounded wait turns a program that blocks on the FIFO or keeps reading
    // the device into a test failure; running it to its end would hang the test as well.
    testing_support::RunningProgram program(collector_binary(), {"-c", path}, dir.path());
    if (!program.wait_for("ERROR - 程序执行出错: 配置文件 '" + path + "' 不是普通文件\n", 20)) {
      ADD_FAILURE() << path << " was not refused: " << program.err();
      continue;  // the program is killed with the object
    }
    EXPECT_EQ(program.wait(), 0) << path;
    EXPECT_EQ(program.out(), "") << path;
  }
}

TEST_F(StartupTest, GenericFailureLogsTheTraceAsASecondRecord) {
  RunResult result = run_with("[1]");
  // The second search starts at the first record's position, so the order of the two records is
  // checked along with their presence.
  auto first = result.err.find("ERROR - 程序执行出错: ");
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(result.err.find("ERROR - 异常类型: ", first), std::string::npos) << result.err;
}

TEST_F(StartupTest, LogLevelOption) {
  // The level is accepted in lower case and reported in upper case.
  RunResult debug = run_with(offline_config(), {"-l", "debug"});
  EXPECT_TRUE(contains(debug.err, "INFO - 日志级别设置为: DEBUG"));
  EXPECT_TRUE(contains(debug.err, "DEBUG - 转换后的分类映射规则: {}"));
  // The configuration has no logging level, so construction brings INFO back.
  EXPECT_FALSE(contains(debug.err, "采集器初始化完成"));

  RunResult verbose = run_with(offline_config(), {"-l", "verbose"});
  EXPECT_TRUE(contains(verbose.err, "WARNING - 无效的日志级别: verbose，使用默认级别INFO"));
  EXPECT_TRUE(contains(verbose.err, "INFO - 成功读取配置文件: config.json"));

  // This level is neither confirmed nor rejected in the log. The INFO records of start-up are
  // absent, while INFO records of the run itself appear, so one of two such records is enough as
  // proof.
  RunResult notset = run_with(offline_config(), {"-l", "notset"});
  EXPECT_FALSE(contains(notset.err, "日志级别设置为"));
  EXPECT_FALSE(contains(notset.err, "成功读取配置文件"));
  EXPECT_FALSE(contains(notset.err, "INFO - 【启动检查】"));
  EXPECT_TRUE(contains(notset.err, "INFO - 添加采集任务") || contains(notset.err, "INFO - 启动 "));

  // An empty level counts as no choice: INFO records appear, and nothing is logged about a level,
  // neither as set nor as invalid.
  RunResult empty = run_with(offline_config(), {"-l", ""});
  EXPECT_TRUE(contains(empty.err, "INFO - 成功读取配置文件: config.json"));
  EXPECT_FALSE(contains(empty.err, "日志级别"));
}

TEST_F(StartupTest, ConfiguredLevelRulesAfterConstruction) {
  // The two levels apply one after the other: -l debug lets the DEBUG record of the conversion
  // through, then the configured warning level hides the later records, including the INFO one
  // that ends a run.
  RunResult warning = run_with(R"({"maccms_url": "x", "api_key": "k", "check_update": false,
      "show_ad": false, "logging": {"level": "warning"}, "collect_urls": [{"url": ""}]})",
                               {"-l", "debug"});
  EXPECT_TRUE(contains(warning.err, "DEBUG - 转换后的分类映射规则"));
  EXPECT_FALSE(contains(warning.err, "采集器初始化完成"));
  EXPECT_FALSE(contains(warning.err, "所有任务已完成"));

  RunResult debug = run_with(offline_config(R"("logging": {"level": "debug"})"));
  EXPECT_TRUE(contains(debug.err, "DEBUG - 采集器初始化完成"));
}

TEST_F(StartupTest, MappingCountsBeforeAndAfterConversion) {
  // The first count is of entries as written, 6; the second is of those that convert, 4. The
  // number 3.9 and true are accepted, but the text "4.0" is not an integer, and null is refused
  // under the name None.
  RunResult result = run_with(offline_config(
      R"("category_mapping": {"a": 1, "b": "2", "c": 3.9, "d": true, "e": "4.0", "f": null})"));
  EXPECT_TRUE(contains(result.err, "INFO - 【启动检查】已加载 6 条分类映射规则"));
  EXPECT_TRUE(contains(result.err, "WARNING - 分类映射 'e' 的ID '4.0' 不是有效的整数，将被忽略"));
  EXPECT_TRUE(contains(result.err, "WARNING - 分类映射 'f' 的ID 'None' 不是有效的整数，将被忽略"));
  EXPECT_TRUE(contains(result.err, "INFO - 已启用分类名称映射，共有 4 条有效映射规则"));

  RunResult disabled =
      run_with(offline_config(R"("enable_name_mapping": false, "category_mapping": {})"));
  EXPECT_TRUE(contains(disabled.err, "INFO - 【启动检查】分类名称映射功能已禁用"));
  EXPECT_TRUE(contains(disabled.err, "INFO - 分类名称映射功能已禁用，将使用默认分类ID"));
  // The line end matters: without it this text would also match the longer record checked just
  // before, which goes on after the same words.
  EXPECT_TRUE(contains(disabled.err, "INFO - 分类名称映射功能已禁用\n"));
  EXPECT_FALSE(contains(disabled.err, "WARNING - 【启动检查】"));
}

// The conversions and bounds of `threads` are rows of the settings table;
// here the converted count reaches the run, and one that cannot be converted
// ends start-up as a failed run before the state file is touched or a task
// queued.
TEST_F(StartupTest, ThreadCountReachesTheRun) {
  // The count is given as text to show that the converted value is what starts the threads.
  RunResult result = run_with(offline_config(R"("threads": "4")"));
  EXPECT_EQ(result.status, 0);
  EXPECT_TRUE(contains(result.err, "启动 4 个工作线程")) << result.err;
  // The folder listing below must hold config.json alone, and the run above may have left files in
  // the fixture's folder.
  TempDir fresh;
  fresh.write("config.json", R"({"maccms_url": "x", "api_key": "k", "check_update": false,
      "show_ad": false, "threads": "abc", "collect_urls": [{"url": "http://127.0.0.1:9/a"}]})");
  RunResult bad = run_program(collector_binary(), {}, fresh.path());
  EXPECT_EQ(bad.status, 1);
  EXPECT_TRUE(contains(bad.err, "ERROR - 程序异常: 'threads' 应为整数，而不是文本 'abc'\n"))
      << bad.err;
  EXPECT_FALSE(contains(bad.err, "添加采集任务")) << bad.err;
  EXPECT_EQ(bad.out, "");
  std::vector<std::string> files;
  // Any other name here, such as a state or lock file, would mean the run got further than reading
  // its settings.
  for (const auto& file : std::filesystem::directory_iterator(fresh.path())) {
    files.push_back(file.path().filename().string());
  }
  EXPECT_EQ(files, std::vector<std::string>{"config.json"});
}

TEST_F(StartupTest, RunWithoutTasksPrintsAZeroReport) {
  RunResult result = run_with(offline_config());
  EXPECT_EQ(result.status, 0);
  // The whole output is compared, so a source without a url adds no line of its own to the report.
  EXPECT_EQ(result.out,
            "\n------- 采集统计 -------\n总采集数据: 0 条\n成功处理: 0 条\n新增: 0 条\n更新: 0 条\n"
            "无需更新: 0 条\n被过滤: 0 条\n入库失败: 0 条\n耗时: 0.0分钟\n"
            "------------------------\n\n");
  EXPECT_TRUE(contains(result.err, "INFO - 所有任务已完成"));
  EXPECT_TRUE(contains(result.err,
                       "INFO - 采集完成! 总采集: 0条, 成功: 0条 (新增:0, 更新:0, 无需更新:0), "
                       "过滤: 0条, 失败: 0条, 耗时: 0.0分钟"));
}

// The program with its standard output on a pipe that nobody reads (as in
// `maccms-collector | head -1` once head is gone), SIGPIPE at its default.
RunResult run_into_closed_pipe(const std::string& working_dir) {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) throw std::runtime_error("pipe");
  ::close(pipe_ends[0]);
  // The read end is closed by now, before the spawn: the child cannot inherit it, so already its
  // first write to the pipe finds no reader. Standard error goes to a file, which needs nobody to
  // drain it while the parent waits.
  TempDir capture;
  std::string err_path = capture.path("stderr");
  std::string program = collector_binary();
  char* argv[] = {program.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child carries out these actions in the order they were added, so the capture file is
  // opened before the change of folder. The program itself is started after them all; a relative
  // path to it would be looked up from working_dir.
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_path.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addchdir_np(&actions, working_dir.c_str());
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t pipe_signal;
  // An ignored SIGPIPE would be inherited through the spawn and hide what the test is about. The
  // set given here takes effect only together with the POSIX_SPAWN_SETSIGDEF flag.
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &pipe_signal);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(pipe_ends[1]);
  // posix_spawn returns its error instead of setting errno, so the check can wait until the
  // actions, the attributes and the write end are released, and the throw leaks none of them.
  if (rc != 0) throw std::runtime_error("could not start " + program);
  int raw = 0;
  ::waitpid(pid, &raw, 0);
  RunResult result;
  // A death by signal becomes a negative status: SIGPIPE, 13 on Linux, gives -13, which cannot be
  // mistaken for the exit status 1 the test expects.
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -WTERMSIG(raw);
  result.err = testing_support::read_file(err_path);
  return result;
}

TEST_F(StartupTest, AnOutputNobodyReadsEndsTheRunAsFailedNotByTheSignal) {
  dir.write("config.json", offline_config());
  RunResult result = run_into_closed_pipe(dir.path());
  EXPECT_EQ(result.status, 1) << result.err;
  EXPECT_TRUE(contains(result.err, "ERROR - 程序异常: 标准输出无法写入")) << result.err;
}

TEST_F(StartupTest, NoSourcesEndsTheRunWithoutReport) {
  // Without `collect_urls` there is no report at all, unlike offline_config(), whose single source
  // without a url still leads to a report of zeros.
  RunResult result = run_with(R"({"maccms_url": "x", "api_key": "k", "check_update": false,
                                  "show_ad": false})");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_TRUE(contains(result.err, "WARNING - 配置问题: 缺少'collect_urls'配置，没有指定采集来源"));
  EXPECT_TRUE(contains(result.err, "ERROR - 未配置采集URL，无法开始采集"));
}

TEST_F(StartupTest, MalformedValuesFailConstruction) {
  // Values of the wrong JSON type, or text that is no number. Each must end in the logged general
  // failure with status 0 and an empty standard output.
  const char* cases[] = {
      R"({"maccms_url": 5})",
      R"({"category_mapping": null})",
      R"({"category_mapping": [1]})",
      R"({"collect_urls": null})",
      R"({"collect_urls": "http://a/"})",
      R"({"collect_urls": [1]})",
      R"({"collect_urls": {"url": "x"}})",
      R"({"min_request_delay": "abc"})",
      R"({"max_request_delay": null})",
      R"({"logging": "debug"})",
      R"({"logging": {"level": 10}})",
      R"({"proxy_pool": []})",
  };
  for (const char* config : cases) {
    RunResult result = run_with(config);
    EXPECT_EQ(result.status, 0) << config;
    EXPECT_TRUE(contains(result.err, "ERROR - 程序执行出错: ")) << config << "\n" << result.err;
    EXPECT_EQ(result.out, "") << config;
  }
  // The counterpart to "abc" above: a delay written as text is accepted when the text is a number.
  RunResult text_delay = run_with(offline_config(R"("min_request_delay": "1")"));
  EXPECT_FALSE(contains(text_delay.err, "程序执行出错")) << text_delay.err;
}

// Without --fail-on-errors an interrupted run ends with status 0, its
// report printed (the feed's page, never answered, is no outcome).
TEST_F(StartupTest, InterruptEndsTheRunWithItsReportAndStatusZero) {
  // A feed that accepts connections and never answers keeps the run busy.
  testing_support::SilentListener feed;
  dir.write("config.json", R"({"maccms_url": "x", "api_key": "k", "check_update": false,
      "show_ad": false, "collect_urls": [{"url": ")" +
                               feed.url("/feed") + R"("}]})");
  testing_support::RunningProgram program(collector_binary(), {}, dir.path());
  // The signal may go out only once the worker threads are announced; sent earlier, it could hit
  // start-up instead of the run.
  ASSERT_TRUE(program.wait_for("个工作线程"));
  program.send_signal(SIGINT);
  EXPECT_EQ(program.wait(), 0);
  EXPECT_TRUE(contains(program.err(), "INFO - 用户中断程序"));
  // Only the start of the report is compared, because the elapsed time further down depends on the
  // machine.
  EXPECT_TRUE(program.out().starts_with("\n------- 采集统计 -------\n总采集数据: 0 条\n"))
      << program.out();
  EXPECT_TRUE(contains(program.out(), "来源 1: " + feed.url("/feed") + " | 页数: 0, 采集: 0"))
      << program.out();
}

}  // namespace
