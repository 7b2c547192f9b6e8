#pragma once

#include <cstddef>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "cms/item_form.h"
#include "cms/receive_client.h"
#include "cms/reply_lines.h"
#include "cms/reply_verdict.h"
#include "cms/secrets.h"
#include "common/clock.h"
#include "common/json.h"
#include "common/logger.h"
#include "common/random.h"
#include "config/settings.h"
#include "net/transport.h"
#include "process/category_mapping.h"
#include "process/record.h"
#include "report/console.h"
#include "report/counters.h"
#include "run/post_retry.h"
#include "run/run_stop.h"
#include "run/site_answers.h"
#include "run/site_outage.h"
#include "run/title_gate.h"
#include "source/page_context.h"
#include "source/proxy_pool.h"

namespace run {

/// What an importer works with besides its settings; every part outlives it.
struct ImportParts {
  const process::CategoryMapping& category_mapping;
  const cms::SecretMask& mask;  // hides the receive password in every line
  report::Counters& counters;
  report::Console& console;
  source::ProxyPool& proxies;
  net::Transport& transport;
  common::Clock& clock;
  common::Random& random;
  RunStop& stop;  // set when the site stays down
};

/// Posts prepared records to the site's receive API: builds each record's
/// form, sends it (one post per title in flight, repeated while the site
/// cannot have stored it or once a lost post cannot still be queued, held
/// while the site is down), classifies the
/// reply, echoes the site's message and counts the record exactly once as a
/// success or a failure, then pauses. Failure lines name the record and the
/// source of its page; no line carries the receive password.
///
/// Thread-safety: `import_page` and `receive_api_answers` are safe from any
/// number of workers (the title gate, the outage pause, the counters and the
/// console guard themselves; the settings are read only).
class Importer {
 public:
  Importer(const config::Settings& settings, ImportParts parts);

  /// Posts every record of one page, in order, and logs the page's tally.
  /// The records are used up: `records` is left empty. False when
  /// the run stopped before every record was posted, or when a record
  /// failed without the site's answer because the site was given up while
  /// it was posted (counted failed, and the page left for the next run).
  bool import_page(process::Records& records, const source::PageContext& page);

  /// Whether the receive API answers at all: a post without the password,
  /// which the site refuses without touching any record.
  bool receive_api_answers();

 private:
  enum class RecordEnd {
    kSuccess,
    kFailure,
    kFailureAtStop,  // counted failed without the site's answer because the run stopped
    kNotPosted,
  };
  /// What the attempts of one post came to.
  struct Attempts {
    cms::ReplyVerdict verdict;  // of the last attempt
    int sent = 0;               // attempts sent; 0: the run stopped before the first
    /// The error of the first attempt sent whole and never answered; empty
    /// when every attempt sent was answered.
    std::string first_unanswered;
    /// The site was given up while the record was posted: its last attempt
    /// came after, or it had none.
    bool cut_by_stop = false;
  };
  /// A record made ready for its post: what its turn logs before the post,
  /// then its refusal, what it threw, or its form's body. Its page's records
  /// are made ready together before the first post, so that the decoded
  /// records need not stay in memory (or in a waiting thread's cache) while
  /// the page is posted.
  struct ReadyRecord {
    std::string title;         // as lines name the record
    std::string posted_title;  // as the site names it: one post per name in flight
    std::vector<cms::LogLine> lines;
    std::optional<std::string> refusal;  // the site would refuse it: never posted
    std::exception_ptr failure;          // the record's general failure
    std::string body;
    /// Kept only when its values hold 4-byte characters, for the post
    /// without them and for the hint when the site answers nothing.
    std::optional<cms::Form> four_byte_form;
  };
  /// Names the record at `position` (from 1) of `count` and builds its post;
  /// what building throws waits in `failure` for the record's turn.
  ReadyRecord make_ready(process::Record& record, std::size_t position, std::size_t count,
                         const source::PageContext& page) const;
  /// Logs what the record's readying logged, posts it and counts the reply;
  /// a failure it throws is the record's general failure, counted by the
  /// caller. `batch` keeps the lines until the next wait; when no pause
  /// follows the reply it stays open for the next record's lines to join.
  RecordEnd import_record(ReadyRecord& ready, std::size_t position, const std::string& endpoint,
                          const source::PageContext& page, std::optional<common::LogBatch>& batch);
  /// False when the pause after a reply is always none (both bounds 0).
  bool pauses_after_reply() const;
  /// Sends a post, again while the site cannot have stored it or a repeat
  /// is harmless, and waits while the site is down. An attempt sent whole
  /// without a usable reply may still be queued at the site: the next goes
  /// out only once the site has answered a request sent after it (another
  /// post, or a probe sent for it, which takes an attempt's turn), so no two
  /// copies of one record are ever at the site together. When the site is
  /// given up the run stops: a post already sent gets one last attempt
  /// unless it may still be queued, one not yet sent is not sent.
  Attempts post_record(const net::Request& post, const std::string& title,
                       const source::PageContext& page);
  /// `post` once more without its 4-byte characters, when the site's empty
  /// answer says its table refused them; nullopt when there were none.
  std::optional<Attempts> post_without_four_byte_chars(net::Request& post, ReadyRecord& ready,
                                                       const source::PageContext& page);
  /// Whether the site has answered a request sent after the one numbered
  /// `ticket` (a post of `title` left without a usable reply); when not yet,
  /// it probes the site once and tells whether the probe was answered (a
  /// probe left unanswered counts toward an outage, and its error becomes
  /// the last one of `attempts`). Logs why the post waits unless `told_held`.
  bool site_moved_past(SiteAnswers::Ticket ticket, bool told_held, const std::string& title,
                       const source::PageContext& page, Attempts& attempts);
  /// Sends the receive API a post without the password (which the site
  /// refuses without touching any record) and reads its answer.
  cms::ReplyVerdict probe_site();
  /// Counts one record whose posts got no reply at all.
  void count_unanswered(const Attempts& attempts, std::size_t position, const std::string& title,
                        const source::PageContext& page);
  void pause_after_reply(std::size_t position, const std::string& title,
                         const source::PageContext& page);

  const config::Settings& settings_;
  ImportParts parts_;
  PostRetryPolicy retry_policy_;
  TitleGate title_gate_;
  SiteAnswers site_answers_;
  SiteOutage site_outage_;
};

}  // namespace run
