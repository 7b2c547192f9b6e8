#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cms/type_id.h"
#include "common/json.h"
#include "net/message.h"
#include "process/category_mapping.h"

namespace commands {

/// What the first page of a source showed.
struct PageProbe {
  /// Status 200 and a feed that decodes with a list of items, maybe an empty
  /// one: a run reads such a page.
  bool answered = false;
  /// The list is empty: a window without new records, which a run finishes
  /// with "无新数据".
  bool empty_list = false;
  std::string status;  // "HTTP 200", or why the request failed
  std::string format;  // "JSON" or "XML"; empty when undecoded
  std::int64_t items = 0;
  std::optional<std::int64_t> page_count;
  std::optional<std::int64_t> limit;    // the records a page holds, where the feed tells it
  std::vector<std::string> categories;  // names on the page and in `class`, first seen first
  std::vector<std::string> filed;       // the names the page's records carry, first seen first
};

/// Reads the reply to a source's first page.
PageProbe probe_page(const net::Response& response);

/// The type id a category name gets, and which mapping rule gave it.
struct CategoryVerdict {
  std::string name;
  std::int64_t type_id = 0;
  std::string rule;  // a rule name, or "none → default"
  bool mapped = false;
};

CategoryVerdict category_verdict(const std::string& name, const process::CategoryMapping& mapping,
                                 std::int64_t default_type_id);

/// The id a run posts for the records of a category item preparation gave
/// `verdict` (a mapped id of 0 or below is `default_type_id` there), after
/// the import's own re-mapping (cms::remap_type_id with `type_ids` and
/// `mapping`), and whether a mapping gave it.
struct PostedTypeId {
  std::int64_t id = 0;
  bool mapped = false;
};

PostedTypeId posted_type_id(const CategoryVerdict& verdict, std::int64_t default_type_id,
                            const cms::TypeIdRules& type_ids,
                            const process::CategoryMapping& mapping);

/// What the receive API's answer to a post without the password means.
struct ReceiveVerdict {
  bool ready = false;  // the API is on and reachable
  std::string line;    // one line for the operator
};

ReceiveVerdict judge_receive_probe(const net::Response& response);

/// What is wrong with a receive password too short for the site to accept
/// ("api_key 只有 N 个字符，…"); none for one long enough.
std::optional<std::string> api_key_warning(const std::string& api_key);

/// `category_mapping` as it stands with the unmapped names added (id
/// `default_type_id`, to be edited), ready to paste into the configuration.
std::string mapping_snippet(const process::CategoryMapping& mapping,
                            const std::vector<std::string>& unmapped, std::int64_t default_type_id);

}  // namespace commands
