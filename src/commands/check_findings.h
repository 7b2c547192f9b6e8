#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "process/category_binding.h"

namespace commands {

/// How a run would file the records of one category a source's first page
/// showed.
struct FiledCategory {
  std::string name;
  std::int64_t type_id = 0;  // the id a run posts
  bool mapped = false;       // a mapping rule gave the id; else it is `default_type_id`
  bool name_mapping = true;  // `enable_name_mapping`: off files every record under the default
};

/// The problem with filing `category` as a run would, in one line, or none
/// when the site takes the records where they belong: id 0, which the site
/// refuses ("分类未绑定，跳过err") unless its own receive settings convert
/// the name (MacCMS's `interface.vodtype`, which a check cannot see); the
/// default id for want of a mapping
/// while the mapping is on; an id the target's category list lacks, when
/// `target` is given (the target site's video categories). `proposal` is
/// what `bind` proposes for the name (proposal_text), empty when unknown.
std::optional<std::string> category_problem(const FiledCategory& category,
                                            const std::vector<process::SiteCategory>* target,
                                            const std::string& proposal);

/// Problems in the order they were found, each once, with the sources that
/// showed it.
class Findings {
 public:
  /// `problem` found at source `number` (from 1); 0 for none in particular.
  void add(const std::string& problem, std::size_t number = 0);
  std::size_t size() const { return problems_.size(); }

  /// The closing lines: "检查完成: 全部正常" alone when nothing was found,
  /// else "需要处理:", one numbered line per problem ("  1. 来源 1、2: …"),
  /// then "检查完成: 有 N 处需要处理".
  std::vector<std::string> verdict() const;

 private:
  struct Problem {
    std::string text;
    std::vector<std::size_t> sources;
  };
  std::vector<Problem> problems_;
};

}  // namespace commands
