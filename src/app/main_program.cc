#include "app/main_program.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/bind_command.h"
#include "app/config_file.h"
#include "app/help_format.h"
#include "app/interrupts.h"
#include "app/run_options.h"
#include "commands/check.h"
#include "commands/check_findings.h"
#include "common/clock.h"
#include "common/failure.h"
#include "common/logger.h"
#include "common/text.h"
#include "common/values.h"
#include "config/config_paths.h"
#include "config/refusal.h"
#include "config/source_selection.h"
#include "net/transport.h"
#include "report/console.h"
#include "report/run_end.h"
#include "run/collector.h"
#include "run/process_launch.h"
#include "service/build_settings.h"
#include "service/run_notice.h"
#include "state/run_lock.h"

namespace app {

using common::Json;

namespace {

// An interrupted run writes its state, tells its report and sends its notice
// within this time.
constexpr double kLastWordsSeconds = 15;

void startup_mapping_check(const Json& document) {
  const Json& mapping = common::member_or(document, "category_mapping", Json::object());
  bool name_mapping = common::is_set(
      common::member_or(document, "enable_name_mapping", Json(config::kNameMappingWhenMissing)));
  if (!name_mapping) {
    common::log_info("【启动检查】分类名称映射功能已禁用");
  } else if (mapping.is_object() && !mapping.empty()) {
    common::log_info("【启动检查】已加载 " + std::to_string(mapping.size()) + " 条分类映射规则");
    common::log_debug("【启动检查】分类映射规则详情: " + common::repr_form(mapping));
  } else {
    common::log_warning("【启动检查】分类映射规则为空或格式不正确");
  }
}

// How the run, or the check, maps category names once the configuration
// check has converted the mapping.
void log_name_mapping(const config::Configuration& configuration) {
  bool name_mapping = configuration.settings.preparation.name_mapping;
  if (name_mapping && !configuration.category_mapping.empty()) {
    common::log_debug("分类映射规则详情: " + configuration.category_mapping.text());
  } else if (name_mapping) {
    common::log_warning("已启用分类名称映射，但映射规则为空或格式不正确");
  } else {
    common::log_info("分类名称映射功能已禁用");
  }
}

// The configuration file missing or not JSON have their own messages; any
// other failure of start-up is reported with its trace. Returns the problem
// in the words of its message.
std::string report_fatal(const std::string& config_path, const common::Fatal& failure) {
  if (failure.kind() == common::FailureKind::kMissing) {
    std::string problem = "配置文件 " + config_path + " 不存在";
    common::log_error(problem);
    return problem;
  }
  if (failure.kind() == common::FailureKind::kSyntax) {
    std::string problem = syntax_error_line(config_path, failure);
    common::log_error(problem);
    return problem;
  }
  common::log_error("程序执行出错: " + common::describe(failure));
  common::log_error(common::stack_trace(failure));
  return common::describe(failure);
}

// A check that start-up ended still ends with its verdict, on its one problem.
void tell_check_verdict(const RunChoices& choices, const std::string& problem) {
  if (!choices.check) return;
  commands::Findings findings;
  findings.add(problem);
  for (const std::string& line : findings.verdict()) std::cout << line << "\n";
}

// `--source` keeps only the sources it names; false when one names none.
bool select_chosen_sources(const RunChoices& choices, config::Settings& settings) {
  std::vector<std::string> unknown = config::select_sources(settings.sources, choices.sources);
  for (const std::string& choice : unknown) {
    common::log_error("配置问题: --source 没有找到这个采集源: " + choice);
  }
  return unknown.empty();
}

// The same file, by whatever path or link it is named.
bool same_file(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  // A path that cannot be resolved is no proof of sameness: two failures
  // would both give an empty path.
  std::error_code error_a;
  std::error_code error_b;
  std::filesystem::path first = std::filesystem::weakly_canonical(a, error_a);
  std::filesystem::path second = std::filesystem::weakly_canonical(b, error_b);
  return !error_a && !error_b && first == second;
}

// A state file that is the configuration or the JSON report would be
// replaced by the state (or renamed aside as a corrupt one): refused, with
// the ERROR, before anything is read or written.
bool state_path_usable(const std::string& state_path, const std::string& config_path,
                       const std::string& report_json_path) {
  if (same_file(state_path, config_path)) {
    common::log_error("配置问题: state_file 指向配置文件本身，本次运行退出: " + state_path);
    return false;
  }
  if (same_file(state_path, report_json_path)) {
    common::log_error("配置问题: state_file 与 --report-json 是同一个文件，本次运行退出: " +
                      state_path);
    return false;
  }
  return true;
}

// Takes the run lock of the state file into `lock`: `kLocked` (after the
// ERROR) when another run holds it, `kUnusable` (after an ERROR naming the
// lock file and the reason) when it cannot be taken at all: a run that keeps
// state never goes on without its lock.
enum class LockOutcome { kTaken, kLocked, kUnusable };

LockOutcome lock_state_file(const std::string& state_path, double wait_seconds,
                            std::optional<state::RunLock>& lock) {
  std::string holder;
  try {
    lock = state::RunLock::take(state_path, wait_seconds, common::system_clock(), holder);
  } catch (const common::Failure& failure) {
    common::log_error("无法锁定状态文件，本次运行退出: " + common::describe(failure));
    return LockOutcome::kUnusable;
  }
  if (lock) return LockOutcome::kTaken;
  common::log_error("另一个采集进程正在运行(PID " + holder + ")，本次运行退出: " + state_path);
  return LockOutcome::kLocked;
}

// What the notice of a failed start-up reads of the configuration `document`.
Json notice_members(const Json& document) {
  Json members = Json::object();
  for (const char* key : {"notify", "name", "maccms_url"}) {
    const Json& value = common::member_or_null(document, key);
    if (!value.is_null()) members[key] = value;
  }
  return members;
}

// Start-up failed after the configuration was read: the notice, when one
// is configured, says so.
void tell_start_failure(const Json& members, const std::string& config_path,
                        const std::string& failure) {
  if (!members.contains("notify")) return;
  std::optional<service::RunNoticeSettings> settings =
      service::read_run_notice_settings(members, service::configuration_name(config_path));
  if (!settings) return;
  service::send_run_notice(*settings, report::start_failure_notice(*settings, failure),
                           net::default_transport(), common::system_clock());
}

std::string own_executable(const char* argv0) {
  char path[PATH_MAX];
  ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length > 0) return std::string(path, static_cast<std::size_t>(length));
  return argv0 ? argv0 : "";
}

}  // namespace

int main_program(int argc, char** argv) {
  // A closed standard output is reported by the run itself, not by the
  // signal's silent death.
  std::signal(SIGPIPE, SIG_IGN);
  CLI::App parser("苹果CMS影视资源采集工具", "maccms-collector");
  std::string config_path = "config.json";
  std::string log_level;
  bool show_version = false;
  RunChoices choices;
  BindChoices bind;
  parser.add_option("-c,--config", config_path, "配置文件路径");
  parser.add_option("-l,--log-level", log_level, "日志级别 (DEBUG, INFO, WARNING, ERROR)");
  parser.add_flag("-v,--version", show_version, "显示版本信息");
  add_run_options(parser, choices);
  add_bind_command(parser, bind);
  format_help(parser);
  parser.allow_extras(false);
  try {
    parser.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::cout << parser.help();
    return 0;
  } catch (const CLI::ParseError& error) {
    std::cerr << parser.help() << "\n"
              << "maccms-collector: error: " << error.what() << "\n";
    return 2;
  }

  if (show_version) {
    std::cout << "苹果CMS影视资源采集工具 版本: " << service::current_version() << std::endl;
    return 0;
  }

  if (!log_level.empty()) {
    std::string upper = common::ascii_upper(log_level);
    if (auto level = common::threshold_for_name(upper)) {
      common::Logger::instance().set_threshold(*level);
      common::log_info("日志级别设置为: " + upper);
    } else {
      common::log_warning("无效的日志级别: " + log_level + "，使用默认级别INFO");
    }
  }

  if (bind.chosen) return run_bind_command(config_path, bind, net::default_transport(), std::cout);
  // For --fail-on-errors a run ended by an interrupt is one with errors.
  if (!choices.check) set_interrupt_status(run_exit_status(choices, true));

  Json notice;  // the configuration's `notify` and what it names, once it is read
  try {
    Json document = read_config_file(config_path);
    notice = notice_members(document);
    common::log_info("成功读取配置文件: " + config_path);
    if (!document.is_object()) {
      throw common::Fatal(common::FailureKind::kForm,
                          "配置文件的内容应为JSON对象，而不是" + common::kind_words(document));
    }
    startup_mapping_check(document);

    run::CollectorOptions options;
    options.program_path = own_executable(argc > 0 ? argv[0] : nullptr);
    for (int i = 1; i < argc; ++i) options.arguments.emplace_back(argv[i]);
    options.launch = run::launch_detached;
    options.countdown_tick = service::countdown_tick_seconds();
    apply_run_choices(choices, options);
    // The check reads the document as it stands for bind's proposals.
    Json check_document = choices.check ? document : Json();
    config::Configuration configuration = config::read_configuration(std::move(document));
    config::resolve_paths(configuration.settings, config_path);
    common::Logger::instance().set_threshold(configuration.settings.log_level);
    if (auto& notify = configuration.settings.notify; notify && notify->name.empty()) {
      notify->name = service::configuration_name(config_path);
    }
    if (!select_chosen_sources(choices, configuration.settings)) return kUnknownSourceStatus;
    log_name_mapping(configuration);
    if (!configuration.settings.sources_configured) {
      // Nothing to collect, and nothing to check: no page is requested.
      common::log_error("未配置采集URL，无法开始采集");
      tell_check_verdict(choices, "未配置采集URL，无法开始采集");
      return start_failed_status(choices, choices.check ? 1 : 0);
    }
    int status = 0;
    if (choices.check) {
      report::Console console(std::cout, report::exit_at_once(std::cout), true);
      status = commands::check(
          configuration, check_document,
          {net::default_transport(), common::system_random(), common::system_clock(), console});
    } else {
      options.config_path = config_path;
      options.package_folders = {service::package_configuration_folder(),
                                 service::package_state_root()};
      options.report_json_path =
          config::beside_configuration(config_path, options.report_json_path);
      const std::string report_json_path = options.report_json_path;
      run::MacCmsCollector collector(std::move(configuration), std::move(options));
      // Held until the process ends; the kernel lets go of it then.
      std::optional<state::RunLock> lock;
      if (!collector.state_path().empty()) {
        if (!state_path_usable(collector.state_path(), config_path, report_json_path)) {
          return start_failed_status(choices, 0);
        }
        if (!choices.dry_run) {
          LockOutcome outcome = lock_state_file(collector.state_path(), choices.wait_lock, lock);
          if (outcome == LockOutcome::kLocked) return kRunLockedStatus;
          if (outcome == LockOutcome::kUnusable) return start_failed_status(choices, 0);
        }
      }
      LastWordsScope last_words([&collector] { collector.interrupted(); }, kLastWordsSeconds);
      collector.start();
      status = run_exit_status(choices, collector.run_had_errors());
    }
    // The run is over: end now, without waiting for workers still pausing
    // after their last task.
    std::cout.flush();
    std::fflush(stderr);
    std::_Exit(status);
  } catch (const config::RunRefusal& failure) {
    // As a run that failed: the check says what the run would.
    common::log_error("程序异常: " + common::describe(failure));
    common::log_debug(common::stack_trace(failure));
    tell_start_failure(notice, config_path, common::describe(failure));
    tell_check_verdict(choices, common::describe(failure));
    std::cout.flush();
    return start_failed_status(choices, 1);
  } catch (const common::Fatal& failure) {
    tell_check_verdict(choices, report_fatal(config_path, failure));
    tell_start_failure(notice, config_path, common::describe(failure));
  } catch (const std::exception& failure) {
    common::log_error("程序执行出错: " + common::describe(failure));
    common::log_error(common::stack_trace(failure));
    tell_start_failure(notice, config_path, common::describe(failure));
    tell_check_verdict(choices, common::describe(failure));
  }
  std::cout.flush();
  // A check that cannot even read its configuration has found a problem.
  return start_failed_status(choices, choices.check ? 1 : 0);
}

}  // namespace app
