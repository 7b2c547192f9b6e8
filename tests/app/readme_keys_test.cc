// The English and the Chinese guide document the same configuration keys:
// a key added to one reference table and not to the other fails here.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "support/files.h"

namespace {

// The backquoted names in the first cell of each table row of the section
// headed `heading`, up to the next section of the same level.
std::set<std::string> documented_keys(const std::string& file, const std::string& heading) {
  std::istringstream text(
      testing_support::read_file(std::string(COLLECTOR_SOURCE_DIR) + "/" + file));
  std::set<std::string> keys;
  bool inside = false;
  for (std::string line; std::getline(text, line);) {
    if (line.rfind("## ", 0) == 0) inside = line == heading;
    if (!inside || line.rfind("| `", 0) != 0) continue;
    const std::string cell = line.substr(1, line.find(" |", 1) - 1);
    for (auto open = cell.find('`'); open != std::string::npos;) {
      auto close = cell.find('`', open + 1);
      keys.insert(cell.substr(open + 1, close - open - 1));
      open = cell.find('`', close + 1);
    }
  }
  return keys;
}

TEST(ReadmeKeys, BothGuidesDocumentTheSameConfigurationKeys) {
  const auto english = documented_keys("README.md", "## Configuration reference");
  const auto chinese = documented_keys("README.zh-CN.md", "## 配置项一览");
  // The tables were found: keys of each of the three tables.
  for (const char* key : {"maccms_url", "remark", "proxy_txt_path"}) {
    EXPECT_TRUE(english.contains(key)) << key;
  }
  for (const auto& key : english) {
    EXPECT_TRUE(chinese.contains(key)) << "README.zh-CN.md lacks " << key;
  }
  for (const auto& key : chinese) {
    EXPECT_TRUE(english.contains(key)) << "README.md lacks " << key;
  }
}

}  // namespace
