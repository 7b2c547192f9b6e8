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
/// password, which the site refuses). Prints what it found, then its
/// verdict: "检查完成: 全部正常" and 0 only when a run would post what the
/// first pages show; else each problem on its own line and "检查完成: 有 N
/// 处需要处理", and 1. The problems: an unknown key, a first page without a
/// list (an empty list is a window without new records, no problem), a
/// receive API that is not ready or no `maccms_url`, a password the site
/// refuses for its length, and each category of the pages' records that a
/// run would post with id 0 (which the site refuses), under
/// `default_type_id` for want of a mapping, or (video) with an id the target
/// site's category list lacks. `document` is the configuration as read: the
/// unknown keys are found in it, and for the categories `bind` reads the
/// target's category list (and, for an unmapped one, the sources' lists) from
/// it to say what it would propose. Called from one thread.
int check(const config::Configuration& configuration, const common::Json& document,
          const CheckParts& parts);

}  // namespace commands
