#pragma once

#include "common/clock.h"
#include "common/json.h"
#include "common/random.h"
#include "config/configuration.h"
#include "net/transport.h"
#include "report/console.h"

namespace commands {

/// What `check` reaches the world through.
struct CheckParts {
  /// The feed pages, the receive API probes and `bind`'s class lists.
  net::Transport& transport;
  /// The browser identity of each request.
  common::Random& random;
  /// The waits of the shared session and of the proxy pool.
  common::Clock& clock;
  /// Every line of the findings.
  report::Console& console;
};

/// Checks the setup of `configuration` without posting a record: the first
/// page of every source, the category mapping of the names seen there, and
/// the receive API of every kind a run would post (a post without the
/// password, which the site refuses). Prints what it found; returns 0 when
/// everything answered, else 1. `document` is the configuration as read:
/// for an unmapped category, `bind` reads both sites' category lists from it
/// to say what it would propose. Called from one thread.
int check(const config::Configuration& configuration, const common::Json& document,
          const CheckParts& parts);

}  // namespace commands
