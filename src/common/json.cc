#include "common/json.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <utility>
#include <vector>

namespace common {

namespace {

bool starts_with_bom(std::string_view text) {
  return text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
         static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF;
}

// Builds the value from the reader's events as the library's own builder
// does, but stops at kMaxJsonDepth and kMaxJsonMembers before anything deeper
// or wider exists, and finds repeated keys of a wide object through a hash
// index of member positions instead of the object's linear search.
class LimitedBuilder {
 public:
  enum class Stop { kNone, kTooDeep, kTooWide, kSyntax };  // why the reading stopped

  explicit LimitedBuilder(Json& root) : root_(root) {}

  bool null() { return scalar(Json(nullptr)); }
  bool boolean(bool value) { return scalar(Json(value)); }
  bool number_integer(Json::number_integer_t value) { return scalar(Json(value)); }
  bool number_unsigned(Json::number_unsigned_t value) { return scalar(Json(value)); }
  bool number_float(Json::number_float_t value, const std::string& /*text*/) {
    return scalar(Json(value));
  }
  bool string(std::string& value) { return scalar(Json(std::move(value))); }
  bool binary(Json::binary_t& value) { return scalar(Json(std::move(value))); }
  bool start_object(std::size_t /*size*/) { return open(Json::value_t::object); }
  bool start_array(std::size_t /*size*/) { return open(Json::value_t::array); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool key(std::string& name);

  template <class Exception>
  bool parse_error(std::size_t /*position*/, const std::string& /*token*/, const Exception& error) {
    stop_ = Stop::kSyntax;
    error_ = std::make_exception_ptr(error);
    return false;
  }

  /// Throws what made the reading stop.
  [[noreturn]] void raise() const;

 private:
  // Below this many members a linear search for a repeated key is cheap.
  static constexpr std::size_t kIndexFrom = 16;

  using Members = Json::object_t::Container;

  struct Frame {
    explicit Frame(Json* opened) : value(opened) {}
    Json* value;
    std::size_t keys = 0;  // keys read, repeats included
    // Wide objects only: open addressing over a power-of-two table whose
    // slots hold a member's position + 1 (0 is an empty slot), at most half
    // full. Positions, not names, so nothing is copied per key.
    std::vector<std::uint32_t> index;
  };

  Json* add(Json value);
  bool scalar(Json value) {
    add(std::move(value));
    return true;
  }
  bool open(Json::value_t kind);
  bool close() {
    frames_.pop_back();
    return true;
  }
  static std::size_t position_of(const Frame& frame, const Members& members,
                                 const std::string& name);
  static void index_members(Frame& frame, const Members& members);

  Json& root_;
  std::vector<Frame> frames_;    // the open arrays and objects, outermost first
  Json* member_slot_ = nullptr;  // where the value of the last key goes
  Stop stop_ = Stop::kNone;
  std::exception_ptr error_;
};

Json* LimitedBuilder::add(Json value) {
  if (frames_.empty()) {
    root_ = std::move(value);
    return &root_;
  }
  Json* parent = frames_.back().value;
  if (parent->is_array()) {
    auto& elements = parent->get_ref<Json::array_t&>();
    elements.push_back(std::move(value));
    return &elements.back();
  }
  *member_slot_ = std::move(value);
  return member_slot_;
}

bool LimitedBuilder::open(Json::value_t kind) {
  if (frames_.size() >= kMaxJsonDepth) {
    stop_ = Stop::kTooDeep;
    return false;
  }
  frames_.emplace_back(add(Json(kind)));
  return true;
}

std::size_t slot_of(std::string_view name, std::size_t slots) {
  return std::hash<std::string_view>{}(name) & (slots - 1);
}

std::size_t LimitedBuilder::position_of(const Frame& frame, const Members& members,
                                        const std::string& name) {
  if (frame.index.empty()) {
    for (std::size_t i = 0; i < members.size(); ++i) {
      if (members[i].first == name) return i;
    }
    return members.size();
  }
  const std::size_t slots = frame.index.size();
  for (std::size_t slot = slot_of(name, slots);; slot = (slot + 1) & (slots - 1)) {
    std::uint32_t entry = frame.index[slot];
    if (entry == 0) return members.size();
    if (members[entry - 1].first == name) return entry - 1;
  }
}

// Enters the last member into the index, which is made anew from all
// members, a quarter full, when it would be more than half full.
void LimitedBuilder::index_members(Frame& frame, const Members& members) {
  if (members.size() * 2 > frame.index.size()) {
    std::size_t slots = 4 * kIndexFrom;
    while (slots < members.size() * 4) slots *= 2;
    frame.index.assign(slots, 0);
    for (std::size_t i = 0; i < members.size(); ++i) {
      std::size_t slot = slot_of(members[i].first, slots);
      while (frame.index[slot] != 0) slot = (slot + 1) & (slots - 1);
      frame.index[slot] = static_cast<std::uint32_t>(i + 1);
    }
    return;
  }
  const std::size_t slots = frame.index.size();
  std::size_t slot = slot_of(members.back().first, slots);
  while (frame.index[slot] != 0) slot = (slot + 1) & (slots - 1);
  frame.index[slot] = static_cast<std::uint32_t>(members.size());
}

bool LimitedBuilder::key(std::string& name) {
  Frame& frame = frames_.back();
  if (++frame.keys > kMaxJsonMembers) {
    stop_ = Stop::kTooWide;
    return false;
  }
  Members& members = frame.value->get_ref<Json::object_t&>();
  std::size_t position = position_of(frame, members, name);
  if (position == members.size()) {
    // A new key: appended as the last member, as the object itself would,
    // without its search.
    members.emplace_back(std::move(name), nullptr);
    if (members.size() >= kIndexFrom) index_members(frame, members);
  }
  // A repeated key keeps its place and takes the later value.
  member_slot_ = &members[position].second;
  return true;
}

void LimitedBuilder::raise() const {
  if (stop_ == Stop::kTooDeep) throw JsonTooDeep();
  if (stop_ == Stop::kTooWide) {
    throw Json::parse_error::create(
        101, 0, "an object has more than " + std::to_string(kMaxJsonMembers) + " members", nullptr);
  }
  std::rethrow_exception(error_);
}

}  // namespace

Json parse_json(std::string_view text) {
  if (starts_with_bom(text)) {
    throw Json::parse_error::create(101, 1, "byte-order mark before the JSON text", nullptr);
  }
  Json value;
  LimitedBuilder builder(value);
  if (!Json::sax_parse(text.begin(), text.end(), &builder)) builder.raise();
  return value;
}

bool try_parse_json(std::string_view text, Json& out) {
  if (starts_with_bom(text)) return false;
  Json value;
  LimitedBuilder builder(value);
  if (!Json::sax_parse(text.begin(), text.end(), &builder)) return false;
  out = std::move(value);
  return true;
}

namespace {

void dump_line(const Json& value, std::string& out) {
  if (value.is_object()) {
    out += '{';
    bool first = true;
    for (const auto& [key, member] : value.items()) {
      if (!first) out += ", ";
      first = false;
      out += Json(key).dump(-1, ' ', false, Json::error_handler_t::replace);
      out += ": ";
      dump_line(member, out);
    }
    out += '}';
  } else if (value.is_array()) {
    out += '[';
    bool first = true;
    for (const auto& element : value) {
      if (!first) out += ", ";
      first = false;
      dump_line(element, out);
    }
    out += ']';
  } else {
    out += value.dump(-1, ' ', false, Json::error_handler_t::replace);
  }
}

}  // namespace

std::string dump_json_line(const Json& value) {
  std::string out;
  dump_line(value, out);
  return out;
}

std::string dump_json_indented(const Json& value) {
  return value.dump(4, ' ', false, Json::error_handler_t::replace);
}

}  // namespace common
