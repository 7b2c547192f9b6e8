#include "common/json_members.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>

namespace common {

namespace {

std::uint64_t load8(const char* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// Member names are mostly up to 16 bytes that share prefixes ("vod_"): for
// those their bytes (the first and the last 8 of a longer one), mixed by one
// multiplication, spread them about as well as a byte-wise hash at a fraction
// of its cost (a record's form spent more on hashing names than on comparing).
std::size_t slot_of(std::string_view name, std::size_t slots) {
  if (name.size() > 16) return std::hash<std::string_view>{}(name) & (slots - 1);
  std::uint64_t word = 0;
  if (name.size() >= 8) {
    word = load8(name.data()) ^ std::rotl(load8(name.data() + name.size() - 8), 29);
  } else if (!name.empty()) {  // an empty view may have no data at all
    std::memcpy(&word, name.data(), name.size());
  }
  std::uint64_t hash = (word ^ name.size()) * 0x9E3779B97F4A7C15ull;
  return static_cast<std::size_t>(hash ^ (hash >> 32)) & (slots - 1);
}

// The index tables below are open addressing over a power-of-two table whose
// slots hold a member's position + 1 (0 is an empty slot).

void enter(std::vector<std::uint32_t>& index, std::string_view name, std::size_t position) {
  const std::size_t slots = index.size();
  std::size_t slot = slot_of(name, slots);
  while (index[slot] != 0) slot = (slot + 1) & (slots - 1);
  index[slot] = static_cast<std::uint32_t>(position + 1);
}

// The position of `name` in `members`, or members.size() when absent.
std::size_t look_up(const std::vector<std::uint32_t>& index, const MemberPlacer::Members& members,
                    std::string_view name) {
  const std::size_t slots = index.size();
  for (std::size_t slot = slot_of(name, slots);; slot = (slot + 1) & (slots - 1)) {
    std::uint32_t entry = index[slot];
    if (entry == 0) return members.size();
    if (members[entry - 1].first == name) return entry - 1;
  }
}

}  // namespace

Json& MemberPlacer::place(Members& members, std::string&& name) {
  std::size_t position = position_of(members, name);
  if (position == members.size()) {
    members.emplace_back(std::move(name), nullptr);
    if (members.size() >= kIndexFrom) index_last(members);
  }
  return members[position].second;
}

std::size_t MemberPlacer::position_of(const Members& members, std::string_view name) const {
  if (index_.empty()) {
    for (std::size_t i = 0; i < members.size(); ++i) {
      if (members[i].first == name) return i;
    }
    return members.size();
  }
  return look_up(index_, members, name);
}

// Enters the last member into the index, which is made anew from all
// members, a quarter full, when it would be more than half full.
void MemberPlacer::index_last(const Members& members) {
  if (members.size() * 2 > index_.size()) {
    std::size_t slots = 4 * kIndexFrom;
    while (slots < members.size() * 4) slots *= 2;
    index_.assign(slots, 0);
    for (std::size_t i = 0; i < members.size(); ++i) enter(index_, members[i].first, i);
    return;
  }
  enter(index_, members.back().first, members.size() - 1);
}

MemberIndex::MemberIndex(const Json& object) {
  if (!object.is_object()) return;
  members_ = &object.get_ref<const Json::object_t&>();
  std::size_t slots = 16;
  while (slots < members_->size() * 4) slots *= 2;
  slots_.assign(slots, 0);
  for (std::size_t i = 0; i < members_->size(); ++i) enter(slots_, (*members_)[i].first, i);
}

const Json* MemberIndex::find(std::string_view name) const {
  if (!members_) return nullptr;
  std::size_t position = look_up(slots_, *members_, name);
  return position == members_->size() ? nullptr : &(*members_)[position].second;
}

}  // namespace common
