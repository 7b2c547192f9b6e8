// `--source`: which configured sources a run keeps.
#include "config/source_selection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs a table of choices through config::select_sources, which changes the list it is given and
// returns the choices that matched nothing. A source counts as kept if it still has a URL
// afterwards.
TEST(SourceSelectionTest, KeepsTheSourcesNamedByNameOrUrl) {
  struct Case {
    std::vector<std::string> chosen;
    std::vector<std::string> kept;  // URLs left, in file order
    // Matching is exact: a URL given without its trailing slash keeps nothing and comes back here.
    std::vector<std::string> unknown;
  } cases[] = {
      {{}, {"http://a/", "http://b/", "http://c/"}, {}},
      {{"乙站"}, {"http://b/"}, {}},
      {{"http://c/"}, {"http://c/"}, {}},
      {{"http://c/", "甲站"}, {"http://a/", "http://c/"}, {}},
      {{"乙站", "丙站"}, {"http://b/"}, {"丙站"}},
      {{"http://a"}, {}, {"http://a"}},
      {{""}, {}, {""}},
  };
  for (const Case& c : cases) {
    // Built afresh for each case, since the previous call has already altered its list.
    std::vector<source::SourceEntry> sources(4);
    sources[0].url = "http://a/";
    sources[0].name = "甲站";
    sources[1].url = "http://b/";
    sources[1].name = "乙站";
    sources[2].url = "http://c/";
    sources[3].name = "无地址";
    EXPECT_EQ(config::select_sources(sources, c.chosen), c.unknown);
    std::vector<std::string> kept;
    for (const auto& entry : sources) {
      if (!entry.url.empty()) kept.push_back(entry.url);
    }
    EXPECT_EQ(kept, c.kept) << testing::PrintToString(c.chosen);
  }
}

}  // namespace
