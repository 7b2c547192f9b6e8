#include "run/category_binding_plan.h"

#include <algorithm>
#include <fstream>
#include <optional>

#include "cms/receive_client.h"
#include "common/text.h"
#include "common/values.h"
#include "net/http_session.h"
#include "run/report.h"
#include "source/browser_identity.h"
#include "source/class_list.h"

namespace run {

using common::Json;

namespace {

// Class lists are small; a site that takes longer is not answering.
constexpr double kListTimeoutSeconds = 20;
// A saved list is a few kilobytes.
constexpr std::streamsize kMostListFileBytes = std::streamsize{4} << 20;

std::vector<process::SiteCategory> site_categories(
    const std::vector<source::FeedCategory>& categories) {
  std::vector<process::SiteCategory> out;
  for (const auto& category : categories)
    out.push_back({category.id, category.parent, category.name});
  return out;
}

source::ClassListPage fetch_class_list(net::Transport& transport, const std::string& url) {
  net::Request request;
  request.url = url;
  request.headers = source::feed_headers(source::random_user_agent(), source::base_url(url));
  request.connect_timeout = kListTimeoutSeconds;
  request.read_timeout = kListTimeoutSeconds;
  net::Response response = net::HttpSession(transport).send(request);
  if (response.failed()) throw source::ClassListError("请求失败: " + response.error->message);
  if (response.status != 200) {
    throw source::ClassListError("HTTP " + std::to_string(response.status));
  }
  return source::decode_class_list(response.text());
}

// A site's video categories: the JSON list (it has the parents) narrowed
// to the ids of the XML list; either alone when the other cannot be read.
source::ClassListPage fetch_site_list(net::Transport& transport, const std::string& feed_url) {
  std::optional<source::ClassListPage> xml;
  try {
    xml = fetch_class_list(transport, source::class_list_url(feed_url, true));
  } catch (const source::ClassListError&) {
    // The JSON list alone, or the JSON list's own failure, tells the operator.
  }
  source::ClassListPage site;
  try {
    site = fetch_class_list(transport, source::class_list_url(feed_url, false));
  } catch (const source::ClassListError&) {
    if (!xml) throw;
    return std::move(*xml);
  }
  if (xml) {
    site.categories =
        source::video_categories(site.categories, xml->categories, site.other_modules);
  }
  return site;
}

source::ClassListPage read_list_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw source::ClassListError("无法读取文件 " + path);
  std::string text;
  text.resize(static_cast<std::size_t>(kMostListFileBytes) + 1);
  file.read(text.data(), kMostListFileBytes + 1);
  if (file.gcount() > kMostListFileBytes) throw source::ClassListError("文件 " + path + " 太大");
  text.resize(static_cast<std::size_t>(file.gcount()));
  return source::decode_class_list(text);
}

bool is_web_address(const std::string& text) {
  return text.starts_with("http://") || text.starts_with("https://");
}

void read_target(const Json& document, net::Transport& transport, BindingPlan& plan) {
  const Json& configured = common::member_or_null(document, "target_categories");
  if (!configured.is_null() && !configured.is_string()) {
    throw BindingSetupError("target_categories must be a URL or a file name, not " +
                            std::string(configured.type_name()));
  }
  if (configured.is_string() && !configured.get<std::string>().empty()) {
    plan.target_origin = configured.get<std::string>();
  } else {
    const Json& site = common::member_or_null(document, "maccms_url");
    if (!site.is_string() || site.get<std::string>().empty()) {
      throw BindingSetupError(
          "neither target_categories nor maccms_url says where the target site's categories are");
    }
    std::string receive = cms::receive_endpoint(site.get<std::string>());
    plan.target_origin = receive.substr(0, receive.rfind("receive/vod")) + "provide/vod/?ac=list";
  }
  try {
    if (is_web_address(plan.target_origin)) {
      plan.target = site_categories(fetch_site_list(transport, plan.target_origin).categories);
    } else {
      plan.target = site_categories(read_list_file(plan.target_origin).categories);
    }
  } catch (const source::ClassListError& failure) {
    plan.target_error = failure.what();
  }
}

}  // namespace

BindingPlan plan_bindings(const Json& document, net::Transport& transport, bool replace) {
  process::BindingRules rules;
  try {
    rules.synonyms =
        process::read_synonym_groups(common::member_or_null(document, "category_synonyms"));
  } catch (const common::Failure& failure) {
    throw BindingSetupError(failure.what());
  }
  const Json& mapping = common::member_or_null(document, "category_mapping");
  if (mapping.is_object()) rules.mapping = mapping;
  rules.replace = replace;

  BindingPlan plan;
  read_target(document, transport, plan);
  if (!plan.target_error.empty()) return plan;

  const Json& sources = common::member_or_null(document, "collect_urls");
  if (!sources.is_array()) return plan;
  for (std::size_t index = 0; index < sources.size(); ++index) {
    const Json& entry = sources[index];
    const Json& url = entry.is_object() ? common::member_or_null(entry, "url") : entry;
    if (!url.is_string() || url.get<std::string>().empty()) continue;
    SourceBindings bindings;
    bindings.index = index;
    bindings.feed_url = url.get<std::string>();
    try {
      source::ClassListPage site = fetch_site_list(transport, bindings.feed_url);
      bindings.proposals =
          process::propose_bindings(site_categories(site.categories), plan.target, rules);
      bindings.other_modules = std::move(site.other_modules);
      bindings.first_page_records = std::move(site.records_by_name);
    } catch (const source::ClassListError& failure) {
      bindings.error = failure.what();
    }
    plan.sources.push_back(std::move(bindings));
  }
  return plan;
}

std::string proposal_text(const process::BindingProposal& proposal) {
  std::vector<std::string> labels;
  for (const process::SiteCategory& category : proposal.targets) {
    labels.push_back(category.name.empty() ? std::to_string(category.id)
                                           : std::to_string(category.id) + " " + category.name);
  }
  std::string rule = "(" + std::string(process::binding_rule_name(proposal.rule)) + ")";
  return labels.empty() ? "— " + rule : common::join(labels, " / ") + " " + rule;
}

std::vector<std::string> binding_hints(const Json& document, net::Transport& transport,
                                       const std::vector<std::string>& names) {
  BindingPlan plan;
  try {
    plan = plan_bindings(document, transport, false);
  } catch (const BindingSetupError& failure) {
    return {"bind 无法给出建议: " + std::string(failure.what())};
  }
  if (!plan.target_error.empty()) {
    return {"bind 无法给出建议: 无法取得目标站的分类列表 (" + masked_url(plan.target_origin) +
            "): " + plan.target_error};
  }
  std::vector<std::string> lines = {
      "按 bind 的规则，这些分类会这样映射 (maccms-collector bind "
      "--write 可写入配置):"};
  // Each asked-for name once, as the first source that has it shows it.
  std::vector<std::string> shown;
  auto first_time = [&](const std::string& name) {
    if (std::find(names.begin(), names.end(), name) == names.end() ||
        std::find(shown.begin(), shown.end(), name) != shown.end()) {
      return false;
    }
    shown.push_back(name);
    return true;
  };
  for (const SourceBindings& source : plan.sources) {
    for (const process::BindingProposal& proposal : source.proposals) {
      if (first_time(proposal.source.name)) {
        lines.push_back("  " + proposal.source.name + " → " + proposal_text(proposal));
      }
    }
    for (const std::string& name : source.other_modules) {
      if (first_time(name)) lines.push_back("  " + name + " → 其他模块的分类，不用于视频");
    }
  }
  return lines;
}

}  // namespace run
