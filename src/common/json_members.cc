#include "common/json_members.h"

#include <functional>

namespace common {

namespace {

std::size_t slot_of(std::string_view name, std::size_t slots) {
  return std::hash<std::string_view>{}(name) & (slots - 1);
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
  const std::size_t slots = index_.size();
  for (std::size_t slot = slot_of(name, slots);; slot = (slot + 1) & (slots - 1)) {
    std::uint32_t entry = index_[slot];
    if (entry == 0) return members.size();
    if (members[entry - 1].first == name) return entry - 1;
  }
}

// Enters the last member into the index, which is made anew from all
// members, a quarter full, when it would be more than half full.
void MemberPlacer::index_last(const Members& members) {
  if (members.size() * 2 > index_.size()) {
    std::size_t slots = 4 * kIndexFrom;
    while (slots < members.size() * 4) slots *= 2;
    index_.assign(slots, 0);
    for (std::size_t i = 0; i < members.size(); ++i) {
      std::size_t slot = slot_of(members[i].first, slots);
      while (index_[slot] != 0) slot = (slot + 1) & (slots - 1);
      index_[slot] = static_cast<std::uint32_t>(i + 1);
    }
    return;
  }
  const std::size_t slots = index_.size();
  std::size_t slot = slot_of(members.back().first, slots);
  while (index_[slot] != 0) slot = (slot + 1) & (slots - 1);
  index_[slot] = static_cast<std::uint32_t>(members.size());
}

MemberIndex::MemberIndex(const Json& object) {
  if (!object.is_object()) return;
  members_ = &object.get_ref<const Json::object_t&>();
  std::size_t slots = 16;
  while (slots < members_->size() * 4) slots *= 2;
  slots_.assign(slots, 0);
  for (std::size_t i = 0; i < members_->size(); ++i) {
    std::size_t slot = slot_of((*members_)[i].first, slots);
    while (slots_[slot] != 0) slot = (slot + 1) & (slots - 1);
    slots_[slot] = static_cast<std::uint32_t>(i + 1);
  }
}

const Json* MemberIndex::find(std::string_view name) const {
  if (!members_) return nullptr;
  const std::size_t slots = slots_.size();
  for (std::size_t slot = slot_of(name, slots);; slot = (slot + 1) & (slots - 1)) {
    std::uint32_t entry = slots_[slot];
    if (entry == 0) return nullptr;
    const auto& member = (*members_)[entry - 1];
    if (member.first == name) return &member.second;
  }
}

}  // namespace common
