#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "process/replacement_template.h"

struct pcre2_real_code_8;

namespace process {

/// A Perl-style pattern compiled by PCRE2 with UTF and Unicode properties on
/// (\w, \d, \b and case folding work on all of Unicode) and line feed as the
/// only line break. Searching text that is not valid UTF-8 fails.
///
/// Matching has a step limit, so that a pattern that backtracks without end
/// fails in bounded time instead of hanging its worker.
///
/// Thread-safety: immutable after construction; any number of threads may
/// call `replace_all` at once.
class RegexPattern {
 public:
  /// Backtracking steps allowed per start position of one search.
  static constexpr std::uint32_t kMatchLimit = 1'000'000;
  /// Memory allowed for the backtracking frames of one search, in KiB.
  static constexpr std::uint32_t kHeapLimitKiB = 16 * 1024;

  /// Throws common::Failure with the engine's message when it refuses `pattern`.
  explicit RegexPattern(const std::string& pattern);
  ~RegexPattern();
  RegexPattern(const RegexPattern&) = delete;
  RegexPattern& operator=(const RegexPattern&) = delete;

  int group_count() const;
  /// The number of the group called `name`, or -1 when there is none.
  int group_number(const std::string& name) const;

  /// Replaces every non-overlapping match, scanning left to right, by the
  /// expansion of `replacement`. An empty match next to a previous match is
  /// replaced too (x* turns "ab" into "-a-b-"). Throws common::Failure when
  /// a search fails, the step limit included.
  std::string replace_all(std::string_view subject, const ReplacementTemplate& replacement) const;

 private:
  pcre2_real_code_8* code_;
};

}  // namespace process
