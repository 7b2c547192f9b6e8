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

}  // namespace
