// `check`: what a run would meet, shown without posting any record.
#include <algorithm>
#include <vector>

#include "cms/receive_client.h"
#include "common/failure.h"
#include "common/values.h"
#include "report/report.h"
#include "run/category_binding_plan.h"
#include "run/collector.h"
#include "run/setup_check.h"
#include "source/browser_identity.h"
#include "source/url_rules.h"

namespace run {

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

int MacCmsCollector::check(const Json& document) {
  const cms::SecretMask& mask = secret_mask_;
  const process::CategoryMapping no_mapping;
  const process::CategoryMapping& mapping =
      settings_.preparation.name_mapping ? category_mapping_ : no_mapping;
  const std::int64_t default_type_id = settings_.preparation.default_type_id;
  bool all_answered = true;
  std::vector<std::string> unmapped;

  for (std::size_t index = 0; index < settings_.sources.size(); ++index) {
    const source::SourceEntry& entry = settings_.sources[index];
    if (entry.url.empty()) continue;
    const std::string& url = entry.url;
    console_->print_line("【来源 " + std::to_string(index + 1) + "】 " +
                         mask(report::masked_url(url)) + process::kind_note(entry.kind));
    PageProbe probe;
    try {
      std::string page_url = source::apply_hour_window(url, entry.hour_window);
      probe = probe_page(session_->send(feeds_->request(page_url, entry.use_proxy)));
    } catch (const std::exception& failure) {
      probe.status = "无法请求: " + common::describe(failure);
    }
    std::string figures = "  状态: " + probe.status;
    if (!probe.format.empty()) {
      figures += "，格式: " + probe.format + "，条目: " + std::to_string(probe.items) +
                 "，页数: " + (probe.page_count ? std::to_string(*probe.page_count) : "未知");
    }
    console_->print_line(mask(figures));
    for (const std::string& name : probe.categories) {
      CategoryVerdict verdict = category_verdict(name, mapping, default_type_id);
      console_->print_line("  分类 " + name + " → " + std::to_string(verdict.type_id) + " (" +
                           verdict.rule + ")");
      if (!verdict.mapped && std::find(unmapped.begin(), unmapped.end(), name) == unmapped.end()) {
        unmapped.push_back(name);
      }
    }
    all_answered = all_answered && probe.answered;
  }

  if (settings_.maccms_url.empty()) {
    console_->print_line("【接收接口】 maccms_url 未配置 — 请在配置中填写苹果CMS站点的地址");
    all_answered = false;
  } else {
    for (process::ContentKind kind : probed_kinds(settings_.sources)) {
      cms::ReceivePost probe;
      probe.endpoint = cms::receive_endpoint(settings_.maccms_url, kind);
      probe.user_agent = source::random_user_agent(*options_.random);
      probe.timeout = settings_.request_timeout.get();
      if (settings_.posts_through_proxy) probe.proxy = proxy_pool_->get_proxy().value_or("");
      ReceiveVerdict verdict = judge_receive_probe(cms::send_post(*options_.transport, probe));
      console_->print_line(mask("【接收接口】 " + report::masked_url(probe.endpoint)));
      console_->print_line(mask("  回复: " + verdict.line));
      all_answered = all_answered && verdict.ready;
    }
  }
  if (auto warning = api_key_warning(settings_.api_key)) console_->print_line("  " + *warning);

  if (!unmapped.empty()) {
    console_->print_line("以下分类名称没有映射规则，将使用默认分类ID " +
                         std::to_string(default_type_id) +
                         "。可把下面的内容粘贴到配置文件中，并填写正确的分类ID:");
    console_->print_line(mapping_snippet(mapping, unmapped, default_type_id));
    for (const std::string& line : binding_hints(document, *options_.transport, unmapped)) {
      console_->print_line(line);
    }
  }
  console_->print_line(all_answered ? "检查完成: 全部正常" : "检查完成: 有问题，请查看上面的说明");
  return all_answered ? 0 : 1;
}

}  // namespace run
