#include "config/config_paths.h"

#include <gtest/gtest.h>

namespace {

TEST(ConfigPathsTest, RelativePathsAreTakenFromTheConfigurationsFolder) {
  struct Case {
    const char* config;
    const char* path;
    const char* expected;
  } cases[] = {
      {"/etc/maccms-collector/site.json", "site.state.json",
       "/etc/maccms-collector/site.state.json"},
      {"../conf/site.json", "state/site.state.json", "../conf/state/site.state.json"},
      {"../conf/site.json", "../var/site.state.json", "../var/site.state.json"},
      {"/etc/maccms-collector/site.json", "/var/lib/x/site.state.json",
       "/var/lib/x/site.state.json"},
      // A configuration in the working folder: the path is already right.
      {"site.json", "site.state.json", "site.state.json"},
      // Empty switches the file off; no configuration file keeps the path.
      {"/etc/maccms-collector/site.json", "", ""},
      {"", "site.state.json", "site.state.json"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(config::beside_configuration(c.config, c.path), c.expected)
        << c.config << " + " << c.path;
  }
}

TEST(ConfigPathsTest, EveryPathKeyIsResolvedOnce) {
  config::Settings settings;
  settings.state_file = "site.state.json";
  settings.proxy_pool.file_path = "proxies.txt";
  config::resolve_paths(settings, "../conf/site.json");
  EXPECT_EQ(settings.state_file, "../conf/site.state.json");
  EXPECT_EQ(settings.proxy_pool.file_path, "../conf/proxies.txt");

  // No state kept stays so; a state file not set keeps its default.
  config::Settings none;
  none.state_file = "";
  config::resolve_paths(none, "../conf/site.json");
  EXPECT_EQ(none.state_file, "");
  config::Settings unset;
  config::resolve_paths(unset, "../conf/site.json");
  EXPECT_FALSE(unset.state_file);
}

}  // namespace
