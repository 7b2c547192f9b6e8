/*
 * Rewrites the labels, groups and value names of a parser that is already filled, then does the
 * same for its commands.
 */
#include "app/help_format.h"

namespace app {

namespace {

constexpr const char* kHelpText = "显示帮助信息并退出";

// An option the parser does not have is skipped without an error.
void name_value(CLI::App& parser, const char* option, const char* value_name) {
  if (CLI::Option* found = parser.get_option_no_throw(option)) found->type_name(value_name);
}

}  // namespace

void format_help(CLI::App& parser) {
  auto formatter = parser.get_formatter();
  formatter->label("Usage", "用法");
  formatter->label("OPTIONS", "选项");
  formatter->label("SUBCOMMAND", "命令");
  // Set before the loop, so that the help option joins the group too.
  parser.set_help_flag("-h,--help", kHelpText);
  for (CLI::Option* option : parser.get_options()) option->group("选项");
  name_value(parser, "--config", "PATH");
  name_value(parser, "--log-level", "LEVEL");
  name_value(parser, "--report-json", "PATH");
  name_value(parser, "--wait-lock", "SECONDS");
  name_value(parser, "--source", "NAME");
  // The empty filter yields every registered command; without an argument CLI11 returns only the
  // parsed ones.
  for (CLI::App* command : parser.get_subcommands({})) {
    command->group("命令");
    command->set_help_flag("-h,--help", kHelpText);
    for (CLI::Option* option : command->get_options()) option->group("选项");
  }
}

}  // namespace app
