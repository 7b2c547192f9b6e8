#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"

namespace common {

/// Puts the members of one object being read in place as the library's own
/// reader does: in the order first read, a repeated key keeping its place
/// and taking the later value. A wide object finds repeated keys through a
/// hash index of member positions instead of a search through all members.
class MemberPlacer {
 public:
  using Members = Json::object_t::Container;

  /// The value slot of the member `name`, appended with a null value when
  /// `members` does not hold it yet. The reference lasts until the next call.
  Json& place(Members& members, std::string&& name);

 private:
  // Below this many members a linear search for a repeated key is cheap.
  static constexpr std::size_t kIndexFrom = 16;

  std::size_t position_of(const Members& members, std::string_view name) const;
  void index_last(const Members& members);

  // Open addressing over a power-of-two table whose slots hold a member's
  // position + 1 (0 is an empty slot), at most half full; empty until the
  // object is wide.
  std::vector<std::uint32_t> index_;
};

}  // namespace common
