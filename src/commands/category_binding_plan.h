#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "common/failure.h"
#include "common/json.h"
#include "net/transport.h"
#include "process/category_binding.h"

namespace commands {

/// What `bind` found for one configured source.
struct SourceBindings {
  std::size_t index = 0;  // in `collect_urls`
  std::string feed_url;   // as configured
  std::string error;      // why its class list could not be used; empty when it was
  std::vector<process::BindingProposal> proposals;
  std::vector<std::string> other_modules;  // categories of the site's other modules, left out
  std::map<std::string, std::int64_t> first_page_records;  // records per category name
};

/// The target site's category list.
struct TargetCategories {
  std::string origin;  // the URL or file the list came from
  std::string error;   // why the list could not be had; empty when it was
  std::vector<process::SiteCategory> categories;
};

struct BindingPlan {
  std::string target_origin;  // the URL or file the target's list came from
  std::string target_error;   // why the target's list could not be had; empty when it was
  std::vector<process::SiteCategory> target;
  std::vector<SourceBindings> sources;
};

/// Reads the target site's class list as plan_bindings does. Throws
/// common::Fatal for `target_categories` of the wrong form or no target at all.
TargetCategories read_target_categories(const common::Json& document, net::Transport& transport);

/// Reads the target site's class list (`target_categories`: a URL, or a
/// file holding a `class` list or a saved `ac=list` reply; by default the
/// `ac=list` of `maccms_url`'s own video feed) and every source's, and
/// proposes a target category for each source category. Only video
/// categories take part. Throws common::Fatal for `category_synonyms`
/// or `target_categories` of the wrong form, no target at all, or no source.
BindingPlan plan_bindings(const common::Json& document, net::Transport& transport, bool replace);

/// What `bind` would propose for the names the setup check found unmapped.
struct BindingHints {
  /// A heading and one line per name, or one line saying why the lists
  /// cannot be had.
  std::vector<std::string> lines;
  /// proposal_text of each name a source's video list has.
  std::map<std::string, std::string> proposals;
};

/// bind's proposals for `names`, with `target` read already by
/// read_target_categories; the sources' lists are read here.
BindingHints binding_hints(const common::Json& document, net::Transport& transport,
                           const TargetCategories& target, const std::vector<std::string>& names);

/// The proposal for the operator: "2 连续剧 (synonym)", "13 港台剧 / 14 日韩剧
/// (conflict)", "— (unmapped)"; a kept id the target lacks shows as its number.
std::string proposal_text(const process::BindingProposal& proposal);

}  // namespace commands
