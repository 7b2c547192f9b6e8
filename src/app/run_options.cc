/*
 * Binds command-line options to a RunChoices that parsing fills, then derives collector options
 * and exit statuses from it. The parser holds references into that object, so it must outlive
 * parsing.
 */
#include "app/run_options.h"

namespace app {

void add_run_options(CLI::App& parser, RunChoices& choices) {
  parser.add_option("--report-json", choices.report_json_path,
                    "运行结束后把统计报告以JSON写入此文件 (供定时任务和监控使用)");
  parser.add_flag("--fail-on-errors", choices.fail_on_errors,
                  "有数据入库失败或有采集源没有取得任何页面时以状态码3退出");
  parser.add_flag("-q,--quiet", choices.quiet,
                  "不在标准输出逐条显示站点返回的消息 (统计报告照常输出)");
  parser.add_flag("--dry-run", choices.dry_run,
                  "试运行: 完整采集和处理，但不向站点提交任何数据，逐条显示处理结果");
  parser.add_flag("--resume", choices.resume,
                  "上次运行未完成的采集源从中断处继续 (已完成的页面不再采集)");
  // A time below 0 waits no more than 0.
  parser.add_option("--wait-lock", choices.wait_lock,
                    "另一次运行占用同一运行记录文件 (state_file) 时等它结束，最多等这么多秒 "
                    "(默认不等，以状态码4退出)");
  parser.add_option("--source", choices.sources, "只运行这个采集源 (名称或URL，可重复)");
  const char* check_help =
      "检查配置: 请求每个采集源的第一页并显示分类映射，探测接收接口，不入库任何数据";
  parser.add_flag("--check", choices.check, check_help);
  CLI::App* check = parser.add_subcommand("check", check_help);
  // Options after the command name (`check -c site.json`) are the program's.
  check->fallthrough();
  // Sets the same flag as --check, so both spellings take one path.
  check->callback([&choices] { choices.check = true; });
}

// The report path is copied as typed; main_program resolves it against the configuration's
// location afterwards.
void apply_run_choices(const RunChoices& choices, run::CollectorOptions& options) {
  options.report_json_path = choices.report_json_path;
  options.echo_replies = !choices.quiet;
  options.dry_run = choices.dry_run;
  options.resume = choices.resume;
}

// Also called with true before the run starts, to choose the status an interrupt ends with.
int run_exit_status(const RunChoices& choices, bool run_had_errors) {
  return choices.fail_on_errors && run_had_errors ? kRunHadErrorsStatus : 0;
}

// A check keeps `usual` even with --fail-on-errors: given 1 it returns 1, where a run would return
// kStartFailedStatus.
int start_failed_status(const RunChoices& choices, int usual) {
  return choices.fail_on_errors && !choices.check ? kStartFailedStatus : usual;
}

}  // namespace app
