/*
 * Tries a configuration against the real sites and prints what a run would meet. The first pages
 * come first and fill two lists, the names without a mapping and the categories to be judged. The
 * receive APIs are probed next, then the hints for unmapped names are fetched, and the categories
 * are judged last because that step uses the hints' proposals and the target's list. Problems from
 * every stage gather in one Findings, which supplies the closing lines and decides the exit code.
 */
#include "commands/check.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cms/receive_client.h"
#include "cms/secrets.h"
#include "commands/category_binding_plan.h"
#include "commands/check_findings.h"
#include "commands/pace_notes.h"
#include "commands/setup_check.h"
#include "common/failure.h"
#include "common/logger.h"
#include "common/values.h"
#include "config/config_keys.h"
#include "net/http_session.h"
#include "report/report.h"
#include "run/feed_reader.h"
#include "source/browser_identity.h"
#include "source/proxy_pool.h"
#include "source/url_rules.h"

namespace commands {

using common::Json;

namespace {

// The receive APIs a run would post to: the video one always, then each
// other kind a source collects.
std::vector<process::ContentKind> probed_kinds(const std::vector<source::SourceEntry>& sources) {
  std::vector<process::ContentKind> kinds = {process::kDefaultKind};
  for (const source::SourceEntry& entry : sources) {
    // A source with an empty address is skipped here as it is in the page loop, and a kind shared
    // by several sources is probed once.
    if (!entry.url.empty() && std::find(kinds.begin(), kinds.end(), entry.kind) == kinds.end()) {
      kinds.push_back(entry.kind);
    }
  }
  return kinds;
}

// The target's video categories, read once when a check first needs them.
class TargetList {
 public:
  TargetList(const Json& document, net::Transport& transport)
      : document_(document), transport_(transport) {}

  /// The categories; null when they cannot be had (`failure` says why).
  const std::vector<process::SiteCategory>* categories() {
    // The pointer leads into `target_`, which is not replaced once it is filled, so it stays valid
    // as long as this object does.
    read();
    return target_ && target_->error.empty() ? &target_->categories : nullptr;
  }
  /// Why the list could not be had, as a hint line says it; empty when it was.
  std::string failure() {
    read();
    // An empty `target_` after read() means the settings themselves were refused; a list that
    // could not be fetched leaves it filled, with its error set.
    if (!target_) return "bind 无法给出建议: " + refusal_;
    if (target_->error.empty()) return "";
    return "bind 无法给出建议: 无法取得目标站的分类列表 (" + report::masked_url(target_->origin) +
           "): " + target_->error;
  }
  // Fills `proposals` from the hints, but leaves it untouched when the target settings were
  // refused. A target whose list failed to load is still passed on, since binding_hints words that
  // failure itself.
  std::vector<std::string> hint_lines(const std::vector<std::string>& names,
                                      std::map<std::string, std::string>& proposals) {
    read();
    if (!target_) return {failure()};
    BindingHints hints = binding_hints(document_, transport_, *target_, names);
    proposals = std::move(hints.proposals);
    return hints.lines;
  }

 private:
  // Both outcomes are remembered, the refusal as well as the result, so an unreachable target is
  // not requested again by each later question. Only common::Fatal needs catching for bad
  // settings, as read_target_categories stores fetch failures in `error`.
  void read() {
    if (target_ || !refusal_.empty()) return;
    try {
      target_ = read_target_categories(document_, transport_);
    } catch (const common::Fatal& failure) {
      refusal_ = failure.what();
    }
  }
  // Held by reference: the document and the transport must outlive this object.
  const Json& document_;
  net::Transport& transport_;
  std::optional<TargetCategories> target_;
  std::string refusal_;
};

// A category a source's records carry, as that source's rules file it.
struct SeenCategory {
  FiledCategory filed;
  std::size_t number = 0;  // the source, from 1
  bool video = true;       // checked against the target's video categories
};

}  // namespace

// Lines that are printed without being added to the findings, such as the pace note or a target
// list that could not be compared, do not change the exit code.
int check(const config::Configuration& configuration, const Json& document,
          const CheckParts& parts) {
  const config::Settings& settings = configuration.settings;
  report::Console& console = parts.console;
  const cms::SecretMask mask(settings.api_key, settings.form_double_encode);
  // Pages are requested as a run requests them: its session, its proxy
  // choice, its feed reader.
  source::ProxyPool proxy_pool(settings.proxy_pool, parts.clock, parts.transport);
  net::HttpSession session(parts.transport, source::session_headers(), net::RetryPolicy{},
                           parts.clock);
  // The reader is given the session and the proxy pool, so both are declared before it and outlive
  // it.
  run::FeedReader feeds(session, proxy_pool, settings.proxy_pool_enabled, settings.feed_timeout,
                        parts.random);
  common::log_debug("采集器初始化完成");

  // A named empty mapping, so that the references here and in the loop can stand for "no mapping"
  // without copying the configured one.
  const process::CategoryMapping no_mapping;
  const process::CategoryMapping& mapping =
      settings.preparation.name_mapping ? configuration.category_mapping : no_mapping;
  const std::int64_t default_type_id = settings.preparation.default_type_id;
  Findings findings;
  for (const std::string& unknown : config::unknown_keys(document)) findings.add(unknown);
  std::vector<std::string> unmapped;
  std::vector<SeenCategory> seen;

  for (std::size_t index = 0; index < settings.sources.size(); ++index) {
    const source::SourceEntry& entry = settings.sources[index];
    // The number printed follows the position in the settings: with the second source empty, the
    // third still shows as 来源 3.
    if (entry.url.empty()) continue;
    const std::string& url = entry.url;
    console.print_line("【来源 " + std::to_string(index + 1) + "】 " +
                       mask(report::masked_url(url)) + process::kind_note(entry.kind));
    // Declared outside the try so that a request that throws still leaves a probe, whose status
    // then gives the reason in the lines below. One failing source does not end the check.
    PageProbe probe;
    try {
      std::string page_url = source::page_request_url(entry, url);
      probe = probe_page(session.send(feeds.request(page_url, entry.feeds_through_proxy)));
    } catch (const std::exception& failure) {
      probe.status = "无法请求: " + common::describe(failure);
    }
    std::string figures = "  状态: " + probe.status;
    if (!probe.format.empty()) {
      figures += "，格式: " + probe.format + "，条目: " + std::to_string(probe.items) +
                 "，页数: " + (probe.page_count ? std::to_string(*probe.page_count) : "未知");
    }
    console.print_line(mask(figures));
    if (entry.page_size && probe.answered) {
      console.print_line(
          page_size_line(*entry.page_size, {probe.items, probe.limit, probe.page_count}));
    }
    // Masked before it is added, because the closing lines are printed just as Findings holds
    // them.
    if (!probe.answered) findings.add(mask("第一页没有取得数据: " + probe.status), index + 1);
    // A source can have rules of its own, so the mapping and the default id for its names come
    // from `rules` and not from the top-level settings.
    const config::RecordRules rules = config::record_rules(settings, mapping, index);
    const process::CategoryMapping& own_mapping =
        rules.preparation.name_mapping ? rules.category_mapping : no_mapping;
    for (const std::string& name : probe.categories) {
      CategoryVerdict verdict =
          category_verdict(name, own_mapping, rules.preparation.default_type_id);
      // The import's re-mapping can change the id that the first mapping gave. It gets the mapping
      // itself, not `own_mapping`, because `rules.type_ids` carries its own switch. The posted id
      // is printed only when it differs from the first one.
      const PostedTypeId posted = posted_type_id(verdict, rules.preparation.default_type_id,
                                                 rules.type_ids, rules.category_mapping);
      std::string shown =
          "  分类 " + name + " → " + std::to_string(verdict.type_id) + " (" + verdict.rule + ")";
      if (posted.id != verdict.type_id) shown += "，实际提交: " + std::to_string(posted.id);
      console.print_line(shown);
      // Goes by the posted result, so a name that the re-mapping covers is not called unmapped. A
      // name met at several sources is listed once.
      if (!posted.mapped && std::find(unmapped.begin(), unmapped.end(), name) == unmapped.end()) {
        unmapped.push_back(name);
      }
      // Only names that the probe counts as filed are judged at the end; the others have had their
      // line printed and can still appear among the unmapped names.
      const bool filed =
          std::find(probe.filed.begin(), probe.filed.end(), name) != probe.filed.end();
      if (filed && process::describe(entry.kind).has_categories) {
        // Kept per source, so the same name may be stored with different ids. The last member
        // keeps other kinds from being compared with the target's list, which holds video
        // categories only.
        seen.push_back({{name, posted.id, posted.mapped, rules.preparation.name_mapping},
                        index + 1,
                        entry.kind == process::kDefaultKind});
      }
    }
  }

  if (settings.maccms_url.empty()) {
    console.print_line("【接收接口】 maccms_url 未配置 — 请在配置中填写苹果CMS站点的地址");
    findings.add("maccms_url 未配置");
  } else {
    for (process::ContentKind kind : probed_kinds(settings.sources)) {
      // Neither a password nor a record is put into this post; judge_receive_probe reads from the
      // reply whether the API is ready.
      cms::ReceivePost probe;
      probe.endpoint = cms::receive_endpoint(settings.maccms_url, kind);
      probe.user_agent = source::random_user_agent(parts.random);
      probe.timeout = settings.request_timeout;
      if (settings.posts_through_proxy) probe.proxy = proxy_pool.get_proxy().value_or("");
      ReceiveVerdict verdict = judge_receive_probe(cms::send_post(parts.transport, probe));
      console.print_line(mask("【接收接口】 " + report::masked_url(probe.endpoint)));
      console.print_line(mask("  回复: " + verdict.line));
      if (!verdict.ready) {
        findings.add(mask("接收接口 " + report::masked_url(probe.endpoint) + ": " + verdict.line));
      }
    }
  }
  if (auto warning = api_key_warning(settings.api_key)) {
    console.print_line("  警告: " + *warning);
    findings.add(*warning);
  }
  // A remark on speed, not a problem: it is printed but not added to the findings.
  if (auto note = posting_pace_note(settings.threads, config::pause_after_record(settings),
                                    settings.post_pause.has_value())) {
    console.print_line(*note);
  }

  // Nothing is read yet. The list is requested at the first question, so a setup without unmapped
  // names and without video categories never asks for it.
  TargetList target(document, parts.transport);
  std::map<std::string, std::string> proposals;
  if (!unmapped.empty()) {
    console.print_line("以下分类名称没有映射规则，将使用默认分类ID " +
                       std::to_string(default_type_id) +
                       "。可把下面的内容粘贴到配置文件中，并填写正确的分类ID:");
    console.print_line(mapping_snippet(mapping, unmapped, default_type_id));
    // This call also fills `proposals`, so it has to come before the loop that judges the
    // categories.
    for (const std::string& line : target.hint_lines(unmapped, proposals)) {
      console.print_line(line);
    }
  }
  const bool any_video = std::any_of(seen.begin(), seen.end(),
                                     [](const SeenCategory& category) { return category.video; });
  // Printed but not counted as a problem: a list that cannot be read says nothing about whether
  // the ids are right.
  if (any_video && unmapped.empty() && !target.categories()) {
    // Said once by the hints when there are any.
    console.print_line("未能核对分类ID是否在目标站存在: " + target.failure());
  }
  for (const SeenCategory& category : seen) {
    const auto proposal = proposals.find(category.filed.name);
    // With no list to compare, category_problem gets null and still reports id 0 and names that
    // fall to the default.
    if (auto problem =
            category_problem(category.filed, category.video ? target.categories() : nullptr,
                             proposal == proposals.end() ? "" : proposal->second)) {
      // Equal lines from several sources become one entry: the same problem at sources 1 and 3 is
      // printed once, under "来源 1、3".
      findings.add(*problem, category.number);
    }
  }
  for (const std::string& line : findings.verdict()) console.print_line(line);
  return findings.size() == 0 ? 0 : 1;
}

}  // namespace commands
