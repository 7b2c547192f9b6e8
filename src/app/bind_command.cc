#include "app/bind_command.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "app/config_file.h"
#include "commands/category_binding_plan.h"
#include "common/failure.h"
#include "common/logger.h"
#include "common/text.h"
#include "common/values.h"
#include "report/report.h"
#include "service/config_rewrite.h"

namespace app {

using common::Json;

namespace {

// What the proposals of every source add up to. The mapping is one for all
// sources: a name counts once, and a name one source cannot map but
// another can is mapped.
struct Tally {
  int kept = 0;
  int added = 0;
  // Counts each refused proposal, not each name: two later sources that disagree on one name add
  // 2.
  int differing = 0;  // names a later source would map to another id
  int skipped_sources = 0;
  // This set and in_conflict may hold names that another source does map; those are taken out only
  // when counting.
  std::set<std::string> unmapped;
  std::set<std::string> in_conflict;
  Json mapping = Json::object();  // the configured mapping with the proposals merged in
  bool changed = false;
  std::map<std::string, std::int64_t> proposed;  // name → id proposed in this run

  std::size_t left_unmapped() const { return without_proposal(unmapped); }
  // Right only after the last source is in. With A and B in conflict, A mapped by another source
  // and one differing proposal, the result is 1 + 1 = 2.
  std::size_t conflicts() const { return without_proposal(in_conflict) + differing; }

 private:
  std::size_t without_proposal(const std::set<std::string>& names) const {
    return static_cast<std::size_t>(std::count_if(
        names.begin(), names.end(), [this](const auto& name) { return !proposed.count(name); }));
  }
};

std::string record_count(const commands::SourceBindings& source, const std::string& name) {
  auto found = source.first_page_records.find(name);
  std::int64_t count = found == source.first_page_records.end() ? 0 : found->second;
  return "，首页 " + std::to_string(count) + " 条数据";
}

// Prints one source's table and adds its proposals to the tally.
void take_source(const commands::SourceBindings& source, bool replace, Tally& tally,
                 std::ostream& out) {
  out << "【来源 " << source.index + 1 << "】 " << report::masked_url(source.feed_url) << "\n";
  if (!source.error.empty()) {
    out << "  无法读取分类列表: " << source.error << "，跳过此来源\n";
    ++tally.skipped_sources;
    return;
  }
  for (const process::BindingProposal& proposal : source.proposals) {
    const std::string& name = proposal.source.name;
    std::string line = "  " + name + " → " + commands::proposal_text(proposal);
    if (!proposal.mapped()) {
      (proposal.rule == process::BindingRule::kConflict ? tally.in_conflict : tally.unmapped)
          .insert(name);
      out << line << record_count(source, name) << "\n";
      continue;
    }
    const std::int64_t id = proposal.targets.front().id;
    auto earlier = tally.proposed.find(name);
    if (earlier != tally.proposed.end() && earlier->second != id) {
      // One name maps to one id for every source.
      ++tally.differing;
      out << line << "，与前面的建议 " << earlier->second << " 不同，未采用\n";
      continue;
    }
    const bool unknown_id = proposal.targets.front().name.empty();
    out << line << (unknown_id ? "，目标站的分类列表中没有这个ID" : "") << "\n";
    if (earlier != tally.proposed.end()) continue;
    tally.proposed[name] = id;
    if (proposal.rule == process::BindingRule::kKept) {
      ++tally.kept;
      continue;
    }
    ++tally.added;
    bool present = tally.mapping.contains(name);
    if (!present || replace) {
      tally.changed = tally.changed || !present || tally.mapping[name] != Json(id);
      tally.mapping[name] = id;
    }
  }
  if (!source.other_modules.empty()) {
    out << "  其他模块的分类 (不用于视频，已略过): " << common::join(source.other_modules, ", ")
        << "\n";
  }
}

// The configuration as bind read it: the document and the bytes it came from.
struct ReadConfig {
  std::string bytes;
  Json document;
};

std::optional<ReadConfig> read_document(const std::string& config_path) {
  try {
    ReadConfig read;
    read.bytes = read_config_bytes(config_path);
    read.document = parse_config_bytes(config_path, read.bytes);
    if (read.document.is_object()) return read;
    common::log_error("配置文件 " + config_path + " 的内容必须是JSON对象");
  } catch (const common::Fatal& failure) {
    if (failure.kind() == common::FailureKind::kMissing) {
      common::log_error("配置文件 " + config_path + " 不存在");
    } else if (failure.kind() == common::FailureKind::kSyntax) {
      common::log_error(syntax_error_line(config_path, failure));
    } else {
      common::log_error("无法读取配置文件 " + config_path + ": " + common::describe(failure));
    }
  } catch (const std::exception& failure) {
    common::log_error("无法读取配置文件 " + config_path + ": " + common::describe(failure));
  }
  return std::nullopt;
}

// Puts `mapping` as the `category_mapping` of the configuration `read`
// from `config_path`: every other member keeps its value and its place (a
// new `category_mapping` comes last). A text the configuration's reader
// would refuse (a mapping beyond the JSON reader's member limit) is not
// written. Throws common::Failure, before anything is changed, when it
// cannot write.
service::ConfigRewrite write_mapping(const std::string& config_path, const ReadConfig& read,
                                     const Json& mapping) {
  Json document = read.document;
  document["category_mapping"] = mapping;
  std::string bytes = common::dump_json_indented(document);
  try {
    parse_config_bytes(config_path, bytes);
  } catch (const common::Failure& failure) {
    throw common::Failure(failure.kind(),
                          "写入后的配置将无法读取 (" + failure.message() + ")，未作任何更改");
  }
  return service::rewrite_config_file(config_path, read.bytes, bytes);
}

}  // namespace

void add_bind_command(CLI::App& parser, BindChoices& choices) {
  CLI::App* bind = parser.add_subcommand(
      "bind", "按目标站和各采集源自己的分类列表，建议完整的分类映射 (category_mapping)");
  bind->add_flag("--write", choices.write, "把建议的映射合并写入配置文件 (原文件保存为 .bak)");
  bind->add_flag("--replace", choices.replace, "已有映射的分类也重新建议");
  // Options after the command name (`bind -c site.json`) are the program's.
  bind->fallthrough();
  // Both the flags and this callback write to the caller's object during parsing, so it must
  // outlive the parser's run.
  bind->callback([&choices] { choices.chosen = true; });
}

int run_bind_command(const std::string& config_path, const BindChoices& choices,
                     net::Transport& transport, std::ostream& out) {
  std::optional<ReadConfig> read = read_document(config_path);
  if (!read) return kBindBadUse;
  const Json& document = read->document;

  commands::BindingPlan plan;
  try {
    plan = commands::plan_bindings(document, transport, choices.replace);
  } catch (const common::Fatal& failure) {
    common::log_error(std::string("配置问题: ") + failure.what());
    return kBindBadUse;
  }
  if (!plan.target_error.empty()) {
    out << "无法取得目标站的分类列表 (" << report::masked_url(plan.target_origin)
        << "): " << plan.target_error << "\n"
        << "请在苹果CMS后台暂时开启视频采集接口 (开放API) 再运行 bind，或在配置中把 "
           "target_categories 设为一个分类列表JSON文件 (ac=list 回复或其中的 class 列表)\n";
    return kBindIncomplete;
  }
  out << "目标站分类 (" << report::masked_url(plan.target_origin) << "): " << plan.target.size()
      << " 个\n";

  Tally tally;
  const Json& configured = common::member_or_null(document, "category_mapping");
  if (configured.is_object()) tally.mapping = configured;
  for (const commands::SourceBindings& source : plan.sources) {
    take_source(source, choices.replace, tally, out);
  }
  out << "汇总: 已映射 " << tally.kept + tally.added << " (保留 " << tally.kept << "，新增 "
      << tally.added << ")，未映射 " << tally.left_unmapped() << "，冲突 " << tally.conflicts();
  if (tally.skipped_sources > 0) out << "，跳过的来源 " << tally.skipped_sources;
  out << "\n";

  if (!tally.changed) {
    out << "category_mapping 无需更改\n";
  } else if (!choices.write) {
    out << "未写入: 加 --write 把这些映射写入 " << config_path << " 的 category_mapping\n";
  } else {
    service::ConfigRewrite rewrite;
    try {
      rewrite = write_mapping(config_path, *read, tally.mapping);
    } catch (const std::exception& failure) {
      common::log_error("无法写入配置文件 " + config_path + ": " + common::describe(failure));
      return kBindIncomplete;
    }
    out << "已写入 " << rewrite.file.string() << " 的 category_mapping (原文件保存为 "
        << rewrite.backup.string() << ")\n";
  }
  bool complete =
      tally.left_unmapped() == 0 && tally.conflicts() == 0 && tally.skipped_sources == 0;
  return complete ? kBindComplete : kBindIncomplete;
}

}  // namespace app
