/*
 * Proposes which category of the target site each source category belongs to. The target's list
 * and the sources' lists are read, cut down to id, parent and name, and handed to the matching
 * rules in process. A setting that cannot be used throws common::Fatal, while a list that cannot
 * be read becomes error text in the result, so one failing source does not stop the others.
 * plan_bindings returns the whole plan; binding_hints takes a target list read beforehand, runs
 * the same matching and words the outcome for chosen names.
 */
#include "commands/category_binding_plan.h"

#include <algorithm>

#include "cms/receive_client.h"
#include "common/text.h"
#include "common/values.h"
#include "report/report.h"
#include "source/class_list_fetch.h"

namespace commands {

using common::Json;

namespace {

std::vector<process::SiteCategory> site_categories(
    const std::vector<source::FeedCategory>& categories) {
  std::vector<process::SiteCategory> out;
  for (const auto& category : categories) {
    out.push_back({category.id, category.parent, category.name});
  }
  return out;
}

bool is_web_address(const std::string& text) {
  return text.starts_with("http://") || text.starts_with("https://");
}

}  // namespace

// Settles the origin first and reads it afterwards, so `origin` is filled even when the read fails
// and a message can name it beside the error.
TargetCategories read_target_categories(const Json& document, net::Transport& transport) {
  TargetCategories target;
  const Json& configured = common::member_or_null(document, "target_categories");
  // Null passes this check and, like an empty string, leads to the list beside `maccms_url`.
  if (!configured.is_null() && !configured.is_string()) {
    throw common::Fatal(common::FailureKind::kForm, "target_categories 应为网址或文件名，而不是" +
                                                        common::kind_words(configured));
  }
  if (configured.is_string() && !configured.get<std::string>().empty()) {
    target.origin = configured.get<std::string>();
  } else {
    const Json& site = common::member_or_null(document, "maccms_url");
    if (!site.is_string() || site.get<std::string>().empty()) {
      throw common::Fatal(common::FailureKind::kForm,
                          "target_categories 和 maccms_url 都没有给出目标站分类列表的位置");
    }
    // The site's own video feed, beside its receive API.
    std::string base = site.get<std::string>();
    if (!is_web_address(base)) base = "http://" + base;
    std::string receive = cms::receive_endpoint(base, process::kDefaultKind);
    // Cuts at the last "receive/vod", so an address ending in "/api.php/receive/vod" becomes
    // "/api.php/provide/vod/?ac=list". This relies on receive_endpoint putting that text in the
    // address for the default kind: without it rfind gives npos and the whole address would stay
    // in front.
    target.origin = receive.substr(0, receive.rfind("receive/vod")) + "provide/vod/?ac=list";
  }
  try {
    if (is_web_address(target.origin)) {
      target.categories =
          site_categories(source::fetch_video_categories(transport, target.origin).categories);
    } else {
      target.categories = site_categories(source::read_class_list_file(target.origin).categories);
    }
  } catch (const common::Failure& failure) {
    target.error = failure.what();
  }
  return target;
}

namespace {

// The entries of `collect_urls` that name a feed.
std::vector<SourceBindings> configured_sources(const Json& document) {
  std::vector<SourceBindings> sources;
  const Json& entries = common::member_or_null(document, "collect_urls");
  if (!entries.is_array()) return sources;
  for (std::size_t index = 0; index < entries.size(); ++index) {
    const Json& entry = entries[index];
    // An entry is either an object with a `url` or the bare address. Anything that yields no text,
    // or empty text, is passed over without an error.
    const Json& url = entry.is_object() ? common::member_or_null(entry, "url") : entry;
    if (!url.is_string() || url.get<std::string>().empty()) continue;
    SourceBindings bindings;
    // The position in `collect_urls`, not among the entries kept: when the first entry is empty,
    // the first source returned has index 1.
    bindings.index = index;
    bindings.feed_url = url.get<std::string>();
    sources.push_back(std::move(bindings));
  }
  return sources;
}

// A `category_synonyms` of the wrong form ends in common::Fatal, whereas a `category_mapping` that
// is no object is passed over and leaves the rules' mapping as it was.
process::BindingRules binding_rules(const Json& document, bool replace) {
  process::BindingRules rules;
  try {
    rules.synonyms =
        process::read_synonym_groups(common::member_or_null(document, "category_synonyms"));
  } catch (const common::Failure& failure) {
    // Thrown anew as common::Fatal, the type that binding_hints catches to turn a bad setting into
    // a hint line.
    throw common::Fatal(failure);
  }
  const Json& mapping = common::member_or_null(document, "category_mapping");
  if (mapping.is_object()) rules.mapping = mapping;
  rules.replace = replace;
  return rules;
}

// The entries of `collect_urls` that name a feed; throws common::Fatal when none does.
std::vector<SourceBindings> bound_sources(const Json& document) {
  std::vector<SourceBindings> sources = configured_sources(document);
  if (sources.empty())
    throw common::Fatal(common::FailureKind::kForm, "collect_urls 中没有来源网址");
  return sources;
}

// Each source's categories against `target`, when the target's list was had.
BindingPlan bind_to(const process::BindingRules& rules, std::vector<SourceBindings> sources,
                    TargetCategories target, net::Transport& transport) {
  BindingPlan plan;
  plan.target_origin = std::move(target.origin);
  plan.target_error = std::move(target.error);
  plan.target = std::move(target.categories);
  // Without a target list there is nothing to match against, so no source is requested and
  // `plan.sources` stays empty. The plan's copy of the error is tested because `target` has been
  // moved from.
  if (!plan.target_error.empty()) return plan;

  for (SourceBindings& bindings : sources) {
    try {
      source::ClassListPage site = source::fetch_video_categories(transport, bindings.feed_url);
      bindings.proposals =
          process::propose_bindings(site_categories(site.categories), plan.target, rules);
      bindings.other_modules = std::move(site.other_modules);
      bindings.first_page_records = std::move(site.records_by_name);
    } catch (const common::Failure& failure) {
      // The failure stays with its own source and the loop goes on. A fetch that throws leaves
      // this source's proposals and lists empty.
      bindings.error = failure.what();
    }
  }
  plan.sources = std::move(sources);
  return plan;
}

}  // namespace

// Rules and sources are settled before the target is read, so a fault in either of them throws
// before any list is requested.
BindingPlan plan_bindings(const Json& document, net::Transport& transport, bool replace) {
  process::BindingRules rules = binding_rules(document, replace);
  std::vector<SourceBindings> sources = bound_sources(document);
  return bind_to(rules, std::move(sources), read_target_categories(document, transport), transport);
}

std::string proposal_text(const process::BindingProposal& proposal) {
  std::vector<std::string> labels;
  for (const process::SiteCategory& category : proposal.targets) {
    // A category without a name shows as its bare number, with no space left behind it.
    labels.push_back(category.name.empty() ? std::to_string(category.id)
                                           : std::to_string(category.id) + " " + category.name);
  }
  // Appended piece by piece: gcc 12 at -O3 sees an impossible overflow in "(" + name + ")".
  std::string rule = "(";
  rule += process::binding_rule_name(proposal.rule);
  rule += ")";
  return labels.empty() ? "— " + rule : common::join(labels, " / ") + " " + rule;
}

// Problems come back as a single line with no proposals instead of an exception: a setting refused
// with common::Fatal, or a target list that could not be read.
BindingHints binding_hints(const Json& document, net::Transport& transport,
                           const TargetCategories& target, const std::vector<std::string>& names) {
  BindingPlan plan;
  try {
    plan = bind_to(binding_rules(document, false), bound_sources(document), target, transport);
  } catch (const common::Fatal& failure) {
    return {{"bind 无法给出建议: " + std::string(failure.what())}, {}};
  }
  if (!plan.target_error.empty()) {
    return {{"bind 无法给出建议: 无法取得目标站的分类列表 (" +
             report::masked_url(plan.target_origin) + "): " + plan.target_error},
            {}};
  }
  BindingHints hints;
  hints.lines = {
      "按 bind 的规则，这些分类会这样映射 (maccms-collector bind "
      "--write 可写入配置):"};
  // Each asked-for name once, as the first source that has it shows it.
  std::vector<std::string> shown;
  // Answers and records in one step: true also marks the name as shown, so a second call with that
  // name gives false. A name that was not asked for gives false and is not recorded.
  auto first_time = [&](const std::string& name) {
    if (std::find(names.begin(), names.end(), name) == names.end() ||
        std::find(shown.begin(), shown.end(), name) != shown.end()) {
      return false;
    }
    shown.push_back(name);
    return true;
  };
  // A source whose list could not be fetched has nothing in either list and adds no line; its
  // error is not mentioned here.
  for (const SourceBindings& source : plan.sources) {
    for (const process::BindingProposal& proposal : source.proposals) {
      if (first_time(proposal.source.name)) {
        hints.proposals[proposal.source.name] = proposal_text(proposal);
        hints.lines.push_back("  " + proposal.source.name + " → " +
                              hints.proposals[proposal.source.name]);
      }
    }
    for (const std::string& name : source.other_modules) {
      // These names get a line but no entry in `hints.proposals`, so a caller that looks one up
      // finds no suggestion for it.
      if (first_time(name)) hints.lines.push_back("  " + name + " → 其他模块的分类，不用于视频");
    }
  }
  return hints;
}

}  // namespace commands
