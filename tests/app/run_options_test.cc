/*
 * Parses command lines with a bare CLI::App and checks what the choices do to the collector
 * options and to the exit status, without starting the program. Each parse() call builds its own
 * parser, so no choice carries over from one call to the next.
 */
#include "app/run_options.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

app::RunChoices parse(std::vector<const char*> arguments) {
  CLI::App parser;
  app::RunChoices choices;
  app::add_run_options(parser, choices);
  // The argc/argv form of CLI11's parse takes element 0 as the program name, so the test's own
  // arguments must start at element 1.
  arguments.insert(arguments.begin(), "maccms-collector");
  parser.parse(static_cast<int>(arguments.size()), const_cast<char**>(arguments.data()));
  return choices;
}

TEST(RunOptionsTest, ChoicesReachTheCollectorOptions) {
  app::RunChoices choices = parse({"-q", "--report-json", "out/report.json", "--dry-run"});
  run::CollectorOptions options;
  app::apply_run_choices(choices, options);
  EXPECT_FALSE(options.echo_replies);
  EXPECT_EQ(options.report_json_path, "out/report.json");
  EXPECT_TRUE(options.dry_run);
  EXPECT_FALSE(choices.fail_on_errors);

  run::CollectorOptions defaults;
  app::apply_run_choices(parse({}), defaults);
  EXPECT_TRUE(defaults.echo_replies);
  EXPECT_EQ(defaults.report_json_path, "");
  EXPECT_FALSE(defaults.dry_run);
}

TEST(RunOptionsTest, OnlyFailOnErrorsTurnsErrorsIntoStatusThree) {
  app::RunChoices strict = parse({"--fail-on-errors"});
  app::RunChoices lenient = parse({"--quiet"});
  EXPECT_EQ(app::run_exit_status(strict, true), 3);
  EXPECT_EQ(app::run_exit_status(strict, false), 0);
  EXPECT_EQ(app::run_exit_status(lenient, true), 0);
  EXPECT_EQ(app::run_exit_status(lenient, false), 0);
}

TEST(RunOptionsTest, FailOnErrorsTurnsAFailedStartIntoStatusFiveExceptForCheck) {
  EXPECT_EQ(app::start_failed_status(parse({"--fail-on-errors"}), 0), 5);
  EXPECT_EQ(app::start_failed_status(parse({}), 0), 0);
  // The second argument is the status a failed start has anyway: 1 stays 1 without the option, and
  // `check` keeps its 1 even with it.
  EXPECT_EQ(app::start_failed_status(parse({}), 1), 1);
  EXPECT_EQ(app::start_failed_status(parse({"check", "--fail-on-errors"}), 1), 1);
}

}  // namespace
