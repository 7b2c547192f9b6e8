// A whole run whose source keeps only some release years: the fake site's
// feed holds videos of several years and one without a year.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/json.h"
#include "support/fake_clock.h"
#include "support/fake_receive_site.h"
#include "support/fake_site_run.h"
#include "support/log_capture.h"

namespace {

namespace ts = testing_support;
using common::Level;

constexpr const char* kPassword = "PeerPass20240601";

TEST(SourceYearsTest, TheSourcesOwnRangeDecidesWhichVideosArePosted) {
  ts::LogCapture log{Level::kDebug};
  ts::FakeClock clock;
  std::ostringstream out;
  ts::FakeReceiveSite site(kPassword, 4);
  site.set_field(1, "vod_year", "2012");
  site.set_field(2, "vod_year", "2019");
  site.set_field(4, "vod_year", "2024");  // the third has none
  common::Json document = ts::fake_site_config(kPassword);
  document.update({{"min_request_delay", 0}, {"max_request_delay", 0}, {"years", "2020-"}});
  document["collect_urls"][0]["years"] = "2015-2020";

  const report::Totals totals = ts::run_against(site, document, out, clock).totals;

  EXPECT_EQ(site.stored(), (std::map<std::string, int>{{"影片2", 1}, {"影片3", 1}}));
  EXPECT_EQ(totals.collected, 4);
  EXPECT_EQ(totals.filtered, 2);
  EXPECT_EQ(totals.inserted, 2);
  // The source's range, not the top-level one: 2019 passes, 2012 and 2024 are named.
  const std::vector<std::string> refused = log.messages(Level::kDebug);
  for (const char* reason : {"验证失败: 《影片1》 年份 2012 不在 2015-2020 内",
                             "验证失败: 《影片4》 年份 2024 不在 2015-2020 内"}) {
    EXPECT_NE(std::find(refused.begin(), refused.end(), reason), refused.end()) << reason;
  }
}

}  // namespace
