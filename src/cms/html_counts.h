#pragma once

#include <cstdint>
#include <string_view>

namespace cms {

/// The counts a text (not JSON) reply of the receive API states, each 0 when
/// its phrase is missing: "共 N 条数据" (total), "插入 N 条" (inserted) and
/// "更新 N 条" (updated), with any Unicode blanks around N and N written in
/// any script's decimal digits. Throws common::Failure for a number too large.
struct HtmlCounts {
  std::int64_t total = 0;
  std::int64_t inserted = 0;
  std::int64_t updated = 0;
};

HtmlCounts read_html_counts(std::string_view text);

}  // namespace cms
