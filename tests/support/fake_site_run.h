#pragma once

#include <sstream>
#include <string>

#include "common/clock.h"
#include "common/json.h"
#include "report/counters.h"
#include "support/fake_receive_site.h"

namespace testing_support {

/// The configuration of a run that reads `site`'s feed and posts to it with
/// `password` (support/run_config.h's run_config).
common::Json fake_site_config(const std::string& password);

/// What a whole run against a FakeReceiveSite showed.
struct FakeSiteRun {
  report::Totals totals;  // as the printed report gives them
  bool had_errors = false;
};

/// Runs `document` against `site` (the run's transport; `resume` as --resume), operator output
/// into `out`, time from `clock`, and checks what every such run must show:
/// its report adds up and no record reached the site twice.
FakeSiteRun run_against(FakeReceiveSite& site, const common::Json& document,
                        std::ostringstream& out, common::Clock& clock, bool resume = false);

}  // namespace testing_support
