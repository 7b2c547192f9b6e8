#pragma once

#include <cstddef>
#include <string>

#include "process/content_kind.h"

namespace source {

/// The feed page a worker handles, handed along to everything that counts or
/// names its records (no thread-local state: each call says which page).
struct PageContext {
  std::size_t source = 0;  // index of its entry in `collect_urls`
  std::string url;         // as requested, hour window applied
  /// " [来源: …]": the source's remark, else its masked URL. Failure lines
  /// about one record end with it (positions repeat on every page, titles
  /// across sources).
  std::string source_naming;
  process::ContentKind kind = process::kDefaultKind;  // what the source's records are
};

}  // namespace source
