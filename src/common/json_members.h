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

/// Finds the members of one object by name through a hash index made once:
/// for code that reads many members of a wide object, where each search of
/// an ordered object would compare the name with every member before it.
/// The object must outlive the index and stay unchanged while it is used.
class MemberIndex {
 public:
  /// An index of `object`'s members; of none when it is no object.
  explicit MemberIndex(const Json& object);

  /// The member `name`, or nullptr when there is none.
  const Json* find(std::string_view name) const;

 private:
  const Json::object_t::Container* members_ = nullptr;
  // Open addressing over a power-of-two table, at most a quarter full; a
  // slot holds a member's position + 1 (0 is an empty slot).
  std::vector<std::uint32_t> slots_;
};

}  // namespace common
