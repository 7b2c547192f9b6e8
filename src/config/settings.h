#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cms/four_byte_chars.h"
#include "cms/type_id.h"
#include "common/json.h"
#include "common/logger.h"
#include "config/source_settings.h"
#include "process/item_preparation.h"
#include "process/item_validation.h"
#include "service/run_notice.h"
#include "source/proxy_pool_settings.h"
#include "source/source_entry.h"

namespace config {

/// `enable_name_mapping` when the key is missing, for the start-up check, the
/// configuration check and item preparation (the import's own re-mapping
/// takes a missing key as off: `TypeIdRules::enabled`).
inline constexpr bool kNameMappingWhenMissing = true;

/// The bounds (seconds, in either order) a random pause is drawn from.
struct PauseBounds {
  double min = 0;
  double max = 0;
};

/// The configuration, read, converted and checked once, after the
/// configuration check has normalised the document. Every default is a
/// member initialiser here or in a section's own type (`ProxyPoolSettings`,
/// the rules of `process/` and `cms/`); a key that is missing keeps it. The
/// keys, with their defaults and what a bad value does, are the rows of
/// config/config_keys.cc.
struct Settings {
  std::string maccms_url;  // normalised; empty when missing
  std::string api_key;     // the receive password as sent in `pass`; never logged
  bool sources_configured = false;
  std::vector<source::SourceEntry> sources;  // entries in file order
  std::int64_t threads = 3;                  // 1 to 10
  // Pause bounds, JSON numbers only (start-up refuses a text such as "0.5").
  double min_request_delay = 0.5;
  double max_request_delay = 2.0;
  /// `post_pause`: the pause after each replied record; none: the request
  /// delays above. The pauses between feed pages always take those.
  std::optional<PauseBounds> post_pause;
  double request_timeout = 30;  // receive-API posts
  double feed_timeout = 30;     // seconds for each feed page request (fixed)
  double probe_timeout = 10;    // seconds for the receive API's reachability probe: it only has
                                // to learn whether anything answers (fixed)
  bool form_double_encode = true;
  std::vector<std::string> extra_fields;  // posted after the 23 fixed fields
  std::optional<std::int64_t> max_pages;  // pages followed per source; none: no limit
  int post_retries = 5;                   // further attempts of a post the site never answered
  double site_outage_wait = 300;          // seconds posts wait for a site that went away; 0: none
  cms::FourByteChars four_byte_chars = cms::FourByteChars::kAuto;
  // `enable_name_mapping` means two things by design: the configuration
  // check and item preparation take a missing key as on
  // (`preparation.name_mapping`), while the import's own re-mapping of type
  // ids takes a missing key as off (`type_ids.enabled`).
  process::ValidationRules validation;  // title rules, filters, play sources
  process::PreparationRules preparation;
  cms::TypeIdRules type_ids;
  /// Sources with record rules of their own, by index in `sources`.
  std::map<std::size_t, SourceSettings> source_rules;
  /// The top-level `use_proxy`: posts go through the proxy pool (a source's
  /// `use_proxy` is about its feed pages, SourceEntry::feeds_through_proxy).
  bool posts_through_proxy = false;
  bool proxy_pool_enabled = false;  // `proxy_pool.enabled`: proxies for feed requests
  source::ProxyPoolSettings proxy_pool;
  /// `state_file`: none for the default beside the configuration file;
  /// empty: no state (no lock, resume or automatic windows).
  std::optional<std::string> state_file;
  std::optional<service::RunNoticeSettings> notify;  // none: no notice when a run ends
  bool check_update = true;
  bool show_ad = true;
  common::Level log_level = common::Level::kInfo;
};

/// The bounds of the pause after each replied record: `post_pause` when
/// set, else the request delays.
PauseBounds pause_after_record(const Settings& settings);

/// Reads the settings of a checked document; `top_mapping` is its converted
/// category mapping, which the sources' own mappings extend. Every value is
/// checked here, once: throws common::Fatal for the values start-up refuses
/// (a pause bound that reads as no number, `logging` or `proxy_pool` of the
/// wrong kind, a source entry that is not an object, …) and then
/// config::RunRefusal for the first value no run can go on with (`threads`
/// that is no integer, a filter list or entry of the wrong form, a pause
/// bound that is no JSON number, a post time-out that is no positive number,
/// a `default_type_id` that is no integer while the re-mapping is on), the ones found only once
/// every key was read and its warnings logged.
Settings read_settings(const common::Json& document,
                       const process::CategoryMapping& top_mapping = {});

/// The rules the records of source `source` go by: its own when its entry
/// has any, else the top-level ones with `mapping`.
RecordRules record_rules(const Settings& settings, const process::CategoryMapping& mapping,
                         std::size_t source);

}  // namespace config
