// The manual pages and --help describe the same commands and options: every
// line of the help is an entry of the Chinese page in the same words, and an
// entry of the English page (translated there).
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/files.h"
#include "support/program_runner.h"

namespace {

using testing_support::collector_binary;
using testing_support::run_program;

// An option or command as both texts name it: "-c--configPATH", "check".
std::string plain_names(std::string text) {
  for (const char* markup : {"\\fI", "\\fR", "\\fB"}) {
    for (auto at = text.find(markup); at != std::string::npos; at = text.find(markup)) {
      text.erase(at, 3);
    }
  }
  std::string names;
  for (char c : text) {
    if (c != '\\' && c != '"' && c != ',' && c != ' ') names += c;
  }
  return names;
}

// A manual's entries: each `.TP` header's names with the (first) line of the
// description after it (`check` and `--check` share theirs).
std::set<std::pair<std::string, std::string>> manual_entries(const std::string& page) {
  std::istringstream manual(
      testing_support::read_file(std::string(COLLECTOR_SOURCE_DIR) + "/docs/" + page));
  std::vector<std::string> lines;
  for (std::string line; std::getline(manual, line);) lines.push_back(line);
  std::set<std::pair<std::string, std::string>> entries;
  for (std::size_t i = 0; i + 2 < lines.size(); ++i) {
    if (lines[i] != ".TP" || lines[i + 1].rfind(".B", 0) != 0) continue;
    std::string header = lines[i + 1].substr(lines[i + 1].find(' ') + 1);
    entries.emplace(lines[i + 2], plain_names(header));
  }
  return entries;
}

struct HelpEntry {
  std::string names;
  std::string description;
};

// The entries of a --help text: "  -c,--config PATH    配置文件路径".
std::vector<HelpEntry> help_entries(const std::string& help) {
  static const std::regex entry("^  (\\S.*?)(?:\\s{2,}(.*))?$");
  std::vector<HelpEntry> entries;
  std::istringstream lines(help);
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    if (std::regex_match(line, match, entry)) {
      entries.push_back({plain_names(match[1]), match[2]});
    }
  }
  return entries;
}

std::string help_of(const std::vector<std::string>& command) {
  testing_support::TempDir dir;
  std::vector<std::string> arguments = command;
  arguments.push_back("--help");
  auto result = run_program(collector_binary(), arguments, dir.path());
  EXPECT_EQ(result.status, 0) << result.err;
  return result.out;
}

TEST(ManualPage, EveryHelpLineIsAnEntryOfTheManualInTheSameWords) {
  const auto manual = manual_entries("zh_CN/maccms-collector.1");
  std::set<std::string> english_names;
  for (const auto& entry : manual_entries("maccms-collector.1")) english_names.insert(entry.second);
  const std::string help = help_of({});
  std::vector<std::string> commands;
  bool in_commands = false;
  std::istringstream lines(help);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] != ' ') in_commands = line == "命令:";
    if (in_commands && line.size() > 2 && line[2] != ' ') {
      commands.push_back(line.substr(2, line.find(' ', 2) - 2));
    }
  }
  ASSERT_FALSE(commands.empty()) << help;

  std::vector<std::string> helps{help};
  for (const auto& command : commands) helps.push_back(help_of({command}));
  std::size_t checked = 0;
  for (const auto& text : helps) {
    for (const auto& entry : help_entries(text)) {
      ++checked;
      ASSERT_FALSE(entry.description.empty()) << "not on one line: " << entry.names;
      EXPECT_TRUE(manual.contains({entry.description, entry.names}))
          << "the manual lacks " << entry.names << ": " << entry.description;
      EXPECT_TRUE(english_names.contains(entry.names))
          << "the English manual lacks " << entry.names;
    }
  }
  // The program's nine options, the check and bind commands, and their own options.
  EXPECT_GE(checked, 15u);
}

}  // namespace
