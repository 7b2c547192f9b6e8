/*
 * Words the problems a setup check finds and collects them for its closing lines. category_problem
 * judges one category by its posted id, by whether a rule gave that id, and by the target's list.
 * Findings merges problems whose text is exactly equal, so source numbers are passed beside the
 * text and not written into it.
 */
#include "commands/check_findings.h"

#include <algorithm>

#include "common/text.h"

namespace commands {

namespace {

// The result points into `categories` and is valid only while that vector lives unchanged.
const process::SiteCategory* find_category(const std::vector<process::SiteCategory>& categories,
                                           std::int64_t id) {
  auto found =
      std::find_if(categories.begin(), categories.end(),
                   [id](const process::SiteCategory& category) { return category.id == id; });
  return found == categories.end() ? nullptr : &*found;
}

// "5 动作" when the target names the id, else the id alone.
std::string id_label(std::int64_t id, const std::vector<process::SiteCategory>* target) {
  const process::SiteCategory* category = target ? find_category(*target, id) : nullptr;
  if (!category || category->name.empty()) return std::to_string(id);
  return std::to_string(id) + " " + category->name;
}

}  // namespace

// The cases run from the surest refusal down: id 0, then the default id while name mapping is on,
// then an id the list lacks. An unmapped name filed under 20 is therefore reported even if the
// target has a category 20, while a name mapped to 20 is not.
std::optional<std::string> category_problem(const FiledCategory& category,
                                            const std::vector<process::SiteCategory>* target,
                                            const std::string& proposal) {
  const bool by_default = !category.mapped;
  const std::string why = !category.name_mapping ? "未启用分类映射" : "没有映射规则";
  // Stays false without a list, and for id 0, which has its own case.
  const bool missing = target && category.type_id != 0 && !find_category(*target, category.type_id);
  std::string line = "分类 " + category.name + " ";
  if (category.type_id == 0) {
    line += by_default ? why + "，默认分类ID为0: 站点会拒绝它的数据 (分类未绑定，跳过err)"
                       : "映射到0: 站点会拒绝它的数据 (分类未绑定，跳过err)";
  } else if (by_default && category.name_mapping) {
    line += why + "，会归入默认分类 " + id_label(category.type_id, target) + " (default_type_id)";
    if (missing) line += "，目标站的分类列表中没有这个ID";
  } else if (missing) {
    // A default id gets here only with name mapping off; otherwise a rule gave the id.
    line += (by_default ? why + "，会归入默认分类 " : std::string("映射到 ")) +
            std::to_string(category.type_id) + "，目标站的分类列表中没有这个ID";
  } else {
    return std::nullopt;
  }
  // A mapped name gets no suggestion, even when a proposal was passed in.
  if (by_default && !proposal.empty()) line += "；bind 建议: " + proposal;
  return line;
}

void Findings::add(const std::string& problem, std::size_t number) {
  auto same = std::find_if(problems_.begin(), problems_.end(),
                           [&problem](const Problem& known) { return known.text == problem; });
  if (same == problems_.end()) {
    problems_.push_back({problem, {}});
    // push_back may move the storage, so the iterator is taken anew before it is used below.
    same = problems_.end() - 1;
  }
  // Number 0 records the problem without a source, and a source that repeats a problem is kept
  // once.
  if (number != 0 &&
      std::find(same->sources.begin(), same->sources.end(), number) == same->sources.end()) {
    same->sources.push_back(number);
  }
}

std::vector<std::string> Findings::verdict() const {
  if (problems_.empty()) return {"检查完成: 全部正常"};
  std::vector<std::string> lines = {"需要处理:"};
  for (std::size_t index = 0; index < problems_.size(); ++index) {
    const Problem& problem = problems_[index];
    std::string line = "  " + std::to_string(index + 1) + ". ";
    if (!problem.sources.empty()) {
      std::vector<std::string> numbers;
      for (std::size_t number : problem.sources) numbers.push_back(std::to_string(number));
      line += "来源 " + common::join(numbers, "、") + ": ";
    }
    lines.push_back(line + problem.text);
  }
  lines.push_back("检查完成: 有 " + std::to_string(problems_.size()) + " 处需要处理");
  return lines;
}

}  // namespace commands
