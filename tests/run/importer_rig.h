#pragma once

#include <memory>
#include <optional>
#include <ostream>

#include "common/json.h"
#include "config/config_check.h"
#include "config/settings.h"
#include "net/transport.h"
#include "report/console.h"
#include "report/counters.h"
#include "run/importer.h"
#include "support/fixed_random.h"
#include "support/records.h"

namespace run_testing {

/// An importer with everything it works with, read from a configuration
/// document as a run reads it; its echo goes to `out`, its time to `clock`.
class ImporterRig {
 public:
  ImporterRig(common::Json document, std::ostream& out, common::Clock& clock,
              net::Transport& transport = net::default_transport())
      : settings_(checked(document, mapping_)),
        mask_(settings_.api_key, settings_.form_double_encode),
        console_(
            out, [](int) {}, true),
        pool_(settings_.proxy_pool, clock, transport),
        importer_(settings_, run::ImportParts{mapping_, mask_, counters_, console_, pool_,
                                              transport, clock, random_, stop_}) {}

  /// Posts the items as the records of one page of the first source; what
  /// the import leaves of them is put back into `items`.
  void import_page(common::Json& items) {
    testing_support::with_records(items, page.kind, [this](process::Records& records) {
      importer_.import_page(records, page);
    });
  }
  run::Importer& importer() { return importer_; }
  report::Totals totals() const { return counters_.snapshot(); }
  const report::Counters& counters() const { return counters_; }

  source::PageContext page{0, "http://feed.test/?ac=list", ""};

 private:
  static config::Settings checked(common::Json& document, process::CategoryMapping& mapping) {
    config::validate_config(document, mapping);
    return config::read_settings(document);
  }

  process::CategoryMapping mapping_;
  config::Settings settings_;
  cms::SecretMask mask_;
  report::Counters counters_;
  report::Console console_;
  testing_support::FixedRandom random_;
  run::RunStop stop_;
  source::ProxyPool pool_;
  run::Importer importer_;
};

}  // namespace run_testing
