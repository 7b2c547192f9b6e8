#pragma once

#include <string>
#include <vector>

#include "source/source_entry.h"

namespace config {

/// Keeps only the sources `chosen` names (by `name` or by URL as
/// configured); the others lose their URL and so are skipped. Returns the
/// choices that named no source. An empty `chosen` keeps every source.
std::vector<std::string> select_sources(std::vector<source::SourceEntry>& sources,
                                        const std::vector<std::string>& chosen);

}  // namespace config
