// The state file: what it holds, how it is read back, and what happens to
// one that cannot be read.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/json.h"
#include "state/run_state.h"
#include "state/state_file.h"
#include "support/files.h"
#include "support/log_capture.h"

namespace {

using common::Json;
using testing_support::LogCapture;
using testing_support::TempDir;

// One source holds a completed run and the other an interrupted one, so that between them the
// optional members are tested both set and empty.
TEST(RunStateTest, ReadsBackWhatItWrites) {
  state::RunState state;
  state.sources["http://a.example/api.php?ac=videolist"] = {.completed_run_started = 1797496200.5,
                                                            .unfinished = false};
  // Page 9 appears in `failed_pages` as well as in `page_failures`; read_state refuses a failure
  // count for a page that is not listed as failed.
  state.sources["http://b.example/feed"] = {.unfinished = true,
                                            .unfinished_run_started = 1797490000,
                                            .done_through = 7,
                                            .all_pages_read = true,
                                            .failed_pages = {3, 9},
                                            .page_failures = {{9, 2}},
                                            .written = 1797499800};
  Json written = state::state_json(state);
  EXPECT_EQ(written["version"], state::kStateVersion);
  // `written` is stored in seconds and also put out as readable UTC time: 1797499800 is 09:30 on
  // that day.
  EXPECT_EQ(written["sources"]["http://b.example/feed"]["written_at"], "2026-12-17T09:30:00Z");

  // Passing through dump and parse checks the text form the file would hold, including the page
  // numbers that become string keys in a JSON object.
  state::RunState read = state::read_state(Json::parse(written.dump()));
  ASSERT_EQ(read.sources.size(), 2u);
  const state::SourceState& a = read.sources.at("http://a.example/api.php?ac=videolist");
  EXPECT_EQ(a.completed_run_started, 1797496200.5);
  EXPECT_FALSE(a.unfinished);
  const state::SourceState& b = read.sources.at("http://b.example/feed");
  // A run that never completed must come back as no value and not as time 0, which would look like
  // a very old run.
  EXPECT_FALSE(b.completed_run_started);
  EXPECT_TRUE(b.unfinished);
  EXPECT_EQ(b.done_through, 7);
  EXPECT_TRUE(b.all_pages_read);
  EXPECT_EQ(b.failed_pages, (std::set<std::int64_t>{3, 9}));
  EXPECT_EQ(b.unfinished_run_started, 1797490000);
  EXPECT_EQ(b.page_failures, (std::map<std::int64_t, std::int64_t>{{9, 2}}));
  EXPECT_FALSE(a.unfinished_run_started);
}

// Each case departs from one valid document in a single point, so a refusal can be put down to
// that point alone.
TEST(RunStateTest, RefusesWhatIsNoState) {
  // Leaves out `unfinished_run_started` and `page_failures`, the two members that may be absent.
  const char* source = R"({"completed_run_started": null, "unfinished": true,
      "done_through_page": 2, "all_pages_read": false, "failed_pages": [], "written": 1})";
  Json good = {{"version", state::kStateVersion}, {"sources", {{"u", Json::parse(source)}}}};
  // A file of an earlier release, without the members added since, is read.
  ASSERT_NO_THROW(state::read_state(good));
  // Page 4 is made a failed page so that the `page_failures` rows test what they name: a count for
  // page 5 is refused because 5 did not fail, and "two" for page 4 because it is no number.
  good["sources"]["u"]["failed_pages"] = Json::array({4});
  struct Case {
    const char* what;
    Json document;
  };
  // Works on a copy, so `good` stays valid for the next case.
  auto changed = [&good](const std::string& key, Json value) {
    Json copy = good;
    copy["sources"]["u"][key] = std::move(value);
    return copy;
  };
  auto without = [&good](const std::string& key) {
    Json copy = good;
    copy["sources"]["u"].erase(key);
    return copy;
  };
  // One above the current version, so the case keeps its meaning when kStateVersion is raised.
  Json other_version = good;
  other_version["version"] = state::kStateVersion + 1;
  const Case cases[] = {
      {"a list", Json::array()},
      {"another version", other_version},
      {"sources a list", Json{{"version", state::kStateVersion}, {"sources", Json::array()}}},
      {"page a text", changed("done_through_page", "2")},
      {"page a real", changed("done_through_page", 2.5)},
      {"failed pages no list", changed("failed_pages", 3)},
      {"failed page a text", changed("failed_pages", Json::array({"3"}))},
      {"unfinished a number", changed("unfinished", 1)},
      {"start a text", changed("completed_run_started", "yesterday")},
      {"member missing", without("all_pages_read")},
      {"unfinished start a text", changed("unfinished_run_started", "today")},
      {"page failures a list", changed("page_failures", Json::array({4}))},
      {"page failures of a page that did not fail", changed("page_failures", {{"5", 1}})},
      {"page failures not a number", changed("page_failures", {{"4", "two"}})},
  };
  for (const Case& c : cases) {
    EXPECT_THROW(state::read_state(c.document), common::Failure) << c.what;
  }
}

// A `.json` ending is replaced by `.state.json`; to other names the whole suffix is added. "json"
// has no dot and so counts as a name without that ending.
TEST(StateFileTest, DefaultLiesBesideTheConfiguration) {
  struct Case {
    const char* config;
    const char* state;
  } cases[] = {
      {"config.json", "config.state.json"},
      {"/etc/collector/site.json", "/etc/collector/site.state.json"},
      {"site.conf", "site.conf.state.json"},
      {"json", "json.state.json"},
  };
  for (const Case& c : cases) EXPECT_EQ(state::default_state_path(c.config), c.state) << c.config;
}

// A configuration directly in the package's folder gets a state folder of its own, named after the
// file without its ending: `site.json` leads to `site/site.state.json`. Files in a subfolder do
// not qualify.
TEST(StateFileTest, PackageConfigurationsKeepTheirStateInTheServicesFolder) {
  TempDir dir;
  std::filesystem::create_directories(dir.path("etc"));
  // A real link on disk, since the folders must be matched by where they lead and not by their
  // spelling.
  std::filesystem::create_directory_symlink(dir.path("etc"), dir.path("etc-link"));
  // The trailing slash must not keep the folder from matching.
  const state::PackageFolders package{dir.path("etc") + "/", "/var/lib/maccms-collector"};
  struct Case {
    std::string config;
    std::string state;
  } cases[] = {
      {dir.path("etc/site.json"), "/var/lib/maccms-collector/site/site.state.json"},
      // The same folder reached through a link or a longer path.
      {dir.path("etc-link/site.json"), "/var/lib/maccms-collector/site/site.state.json"},
      {dir.path("etc/../etc/b.json"), "/var/lib/maccms-collector/b/b.state.json"},
      // Elsewhere, or a build without the layout: beside the configuration.
      {dir.path("site.json"), dir.path("site.state.json")},
      {dir.path("etc/sub/site.json"), dir.path("etc/sub/site.state.json")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(state::default_state_path(c.config, package), c.state) << c.config;
  }
  // Without a folder for state, even a configuration in the package's folder keeps its state
  // beside it.
  EXPECT_EQ(state::default_state_path(dir.path("etc/site.json"), {dir.path("etc"), ""}),
            dir.path("etc/site.state.json"));
}

// A first run has no state file; that is no error, and nothing is set aside.
TEST(StateFileTest, NoFileIsAnEmptyState) {
  TempDir dir;
  EXPECT_TRUE(state::load_state_file(dir.path("missing.state.json")).sources.empty());
  EXPECT_FALSE(std::filesystem::exists(dir.path("missing.state.json.corrupt")));
}

// A damaged file must not stop the run: it is renamed, a warning is logged and the run starts with
// an empty state.
TEST(StateFileTest, UnreadableFileIsSetAsideWithAWarning) {
  state::RunState state;
  state.sources["http://a.example/feed"] = {.unfinished = true, .done_through = 4};
  std::string whole = state::state_json(state).dump();
  const std::string cases[] = {
      whole.substr(0, whole.size() / 2),  // cut off by a full disk
      "",
      "{\"version\": 99, \"sources\": {}}",
      "\x1f\x8b binary",
  };
  for (const std::string& text : cases) {
    // A new folder for each text, so a `.corrupt` file from the previous round cannot satisfy the
    // checks.
    TempDir dir;
    std::string path = dir.write("config.state.json", text);
    LogCapture logs;
    EXPECT_TRUE(state::load_state_file(path).sources.empty()) << text;
    EXPECT_FALSE(std::filesystem::exists(path)) << text;
    // The content is kept byte for byte under the new name, so it can still be examined.
    EXPECT_EQ(testing_support::read_file(path + ".corrupt"), text);
    EXPECT_TRUE(logs.has_containing(common::Level::kWarning,
                                    "状态文件无法读取，已改名为 " + path + ".corrupt"))
        << text;
  }
  // The same text uncut loads normally, which shows that the first case fails because of the cut.
  TempDir dir;
  std::string path = dir.write("config.state.json", whole);
  EXPECT_EQ(state::load_state_file(path).sources.at("http://a.example/feed").done_through, 4);
}

}  // namespace
