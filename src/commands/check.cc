#include "commands/check.h"

#include <algorithm>
#include <vector>

#include "cms/receive_client.h"
#include "cms/secrets.h"
#include "commands/category_binding_plan.h"
#include "commands/setup_check.h"
#include "common/failure.h"
#include "common/logger.h"
#include "common/values.h"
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
    if (!entry.url.empty() && std::find(kinds.begin(), kinds.end(), entry.kind) == kinds.end()) {
      kinds.push_back(entry.kind);
    }
  }
  return kinds;
}

}  // namespace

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
  run::FeedReader feeds(session, proxy_pool, settings.proxy_pool_enabled, settings.feed_timeout,
                        parts.random);
  common::log_debug("采集器初始化完成");

  const process::CategoryMapping no_mapping;
  const process::CategoryMapping& mapping =
      settings.preparation.name_mapping ? configuration.category_mapping : no_mapping;
  const std::int64_t default_type_id = settings.preparation.default_type_id;
  bool all_answered = true;
  std::vector<std::string> unmapped;

  for (std::size_t index = 0; index < settings.sources.size(); ++index) {
    const source::SourceEntry& entry = settings.sources[index];
    if (entry.url.empty()) continue;
    const std::string& url = entry.url;
    console.print_line("【来源 " + std::to_string(index + 1) + "】 " +
                       mask(report::masked_url(url)) + process::kind_note(entry.kind));
    PageProbe probe;
    try {
      std::string page_url = source::apply_hour_window(url, entry.hour_window);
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
    for (const std::string& name : probe.categories) {
      CategoryVerdict verdict = category_verdict(name, mapping, default_type_id);
      console.print_line("  分类 " + name + " → " + std::to_string(verdict.type_id) + " (" +
                         verdict.rule + ")");
      if (!verdict.mapped && std::find(unmapped.begin(), unmapped.end(), name) == unmapped.end()) {
        unmapped.push_back(name);
      }
    }
    all_answered = all_answered && probe.answered;
  }

  if (settings.maccms_url.empty()) {
    console.print_line("【接收接口】 maccms_url 未配置 — 请在配置中填写苹果CMS站点的地址");
    all_answered = false;
  } else {
    for (process::ContentKind kind : probed_kinds(settings.sources)) {
      cms::ReceivePost probe;
      probe.endpoint = cms::receive_endpoint(settings.maccms_url, kind);
      probe.user_agent = source::random_user_agent(parts.random);
      probe.timeout = settings.request_timeout;
      if (settings.posts_through_proxy) probe.proxy = proxy_pool.get_proxy().value_or("");
      ReceiveVerdict verdict = judge_receive_probe(cms::send_post(parts.transport, probe));
      console.print_line(mask("【接收接口】 " + report::masked_url(probe.endpoint)));
      console.print_line(mask("  回复: " + verdict.line));
      all_answered = all_answered && verdict.ready;
    }
  }
  if (auto warning = api_key_warning(settings.api_key)) console.print_line("  " + *warning);

  if (!unmapped.empty()) {
    console.print_line("以下分类名称没有映射规则，将使用默认分类ID " +
                       std::to_string(default_type_id) +
                       "。可把下面的内容粘贴到配置文件中，并填写正确的分类ID:");
    console.print_line(mapping_snippet(mapping, unmapped, default_type_id));
    for (const std::string& line : binding_hints(document, parts.transport, unmapped)) {
      console.print_line(line);
    }
  }
  console.print_line(all_answered ? "检查完成: 全部正常" : "检查完成: 有问题，请查看上面的说明");
  return all_answered ? 0 : 1;
}

}  // namespace commands
