/*
 * Narrows the configured sources to the chosen ones in two passes over one match test: first the
 * choices that match no entry are collected, then entries that no choice matches lose their URL.
 */
#include "config/source_selection.h"

#include <algorithm>

namespace config {

namespace {

bool names(const source::SourceEntry& entry, const std::string& choice) {
  // An entry whose URL is already empty matches nothing, so naming it reports the choice as
  // unknown.
  return !entry.url.empty() &&
         (entry.url == choice || (!entry.name.empty() && entry.name == choice));
}

}  // namespace

std::vector<std::string> select_sources(std::vector<source::SourceEntry>& sources,
                                        const std::vector<std::string>& chosen) {
  if (chosen.empty()) return {};
  std::vector<std::string> unknown;
  for (const std::string& choice : chosen) {
    if (std::none_of(sources.begin(), sources.end(), [&choice](const source::SourceEntry& entry) {
          return names(entry, choice);
        })) {
      unknown.push_back(choice);
    }
  }
  for (source::SourceEntry& entry : sources) {
    if (std::none_of(chosen.begin(), chosen.end(),
                     [&entry](const std::string& choice) { return names(entry, choice); })) {
      // Blanked, not erased, so the remaining entries keep their positions.
      entry.url.clear();
    }
  }
  return unknown;
}

}  // namespace config
