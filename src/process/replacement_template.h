#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace process {

/// The replacement text of a title rule, parsed once. Operators write it as
/// in Python's re.sub: \1..\99, \g<name> and \g<number> insert a group (the
/// empty text when the group took no part in the match); \\, \n \t \r \f \v
/// \a \b, \0 and three-digit octal codes insert characters; a backslash
/// before any other ASCII letter is refused; before anything else it is kept.
/// `$` and `&` are plain text.
class ReplacementTemplate {
 public:
  /// The number of a named group of the pattern, or -1 when it has none.
  using GroupLookup = std::function<int(const std::string& name)>;

  /// Parses `text` for a pattern with `group_count` capturing groups. Throws
  /// common::Failure for a bad escape or a group the pattern does not have.
  ReplacementTemplate(std::string_view text, int group_count, const GroupLookup& group_number);

  /// Appends the replacement of one match of `subject` to `out`. `ovector`
  /// holds the start and end offsets of every group (group 0 first), with
  /// SIZE_MAX for a group that did not take part.
  void expand(std::string& out, std::string_view subject, const std::size_t* ovector) const;

 private:
  struct Piece {
    std::string literal;
    int group = -1;  // -1: the piece is `literal`
  };

  void add_text(std::string_view text);
  void add_group(int group);

  std::vector<Piece> pieces_;
};

}  // namespace process
