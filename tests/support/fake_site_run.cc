/*
 * Runs a real collector with a fake site as its transport, reads the totals back from the printed
 * report, and fails the calling test if they do not add up or a record was stored twice.
 */
#include "support/fake_site_run.h"

#include <gtest/gtest.h>

#include "config/configuration.h"
#include "run/collector.h"
#include "support/collector_options.h"
#include "support/printed_report.h"
#include "support/run_config.h"

namespace testing_support {

common::Json fake_site_config(const std::string& password) {
  return run_config("http://site.test/", password,
                    {{{"url", "http://feeds.test/feed?ac=videolist"}}});
}

FakeSiteRun run_against(FakeReceiveSite& site, const common::Json& document,
                        std::ostringstream& out, common::Clock& clock, bool resume) {
  run::CollectorOptions options = test_options(out, &clock);
  options.transport = &site;
  options.resume = resume;
  run::MacCmsCollector collector(config::read_configuration(document), options);
  collector.run();
  FakeSiteRun run{printed_totals(out.str()), collector.run_had_errors()};
  const report::Totals& t = run.totals;
  EXPECT_EQ(t.collected, t.filtered + t.success + t.failed) << "the report must add up";
  // A count of 2 comes only from copies held together in a stall; otherwise the site refuses a
  // name it has.
  for (const auto& [name, times] : site.stored()) EXPECT_EQ(times, 1) << name;
  return run;
}

}  // namespace testing_support
