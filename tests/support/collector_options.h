#pragma once

#include <ostream>

#include "common/clock.h"
#include "run/collector.h"

namespace testing_support {

/// Options for a collector under test: operator output into `out`, time
/// from `clock` (the real clock when null), and no progress line even when
/// the tests run on a terminal.
inline run::CollectorOptions test_options(std::ostream& out, common::Clock* clock = nullptr) {
  run::CollectorOptions options;
  if (clock) options.clock = clock;
  options.out = &out;
  options.stderr_is_terminal = [] { return false; };
  return options;
}

}  // namespace testing_support
