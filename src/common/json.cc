/*
 * Parses JSON text into ordered values under depth and width limits, and prints values on one line
 * or indented. Both parse functions refuse a byte-order mark, try read_json_fast, and when it
 * returns false read the text from the start with the library's SAX parser feeding LimitedBuilder.
 * The builder's handlers return false to stop that parser and record the reason, which parse_json
 * turns into a Failure through raise() and try_parse_json reduces to false.
 */
#include "common/json.h"

#include <type_traits>
#include <utility>
#include <vector>

#include "common/json_fast.h"
#include "common/json_members.h"

namespace common {

namespace {

bool starts_with_bom(std::string_view text) {
  return text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
         static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF;
}

// Builds the value from the reader's events as the library's own builder
// does, but stops at kMaxJsonDepth and kMaxJsonMembers before anything deeper
// or wider exists.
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

  // A template, so that the exception's static type tells an out-of-range number from a syntax
  // fault; a base-class parameter would hide it from the is_same_v test.
  template <class Exception>
  bool parse_error(std::size_t position, const std::string& token, const Exception& /*error*/) {
    stop_ = Stop::kSyntax;
    // The reader stops at a number only when it is too large for a real.
    number_too_large_ = std::is_same_v<Exception, Json::out_of_range>;
    position_ = position;
    token_ = token;
    return false;
  }

  /// Throws what made the reading stop.
  [[noreturn]] void raise() const;

 private:
  struct Frame {
    explicit Frame(Json* opened) : value(opened) {}
    Json* value;
    std::size_t keys = 0;  // keys read, repeats included
    MemberPlacer placer;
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

  Json& root_;
  std::vector<Frame> frames_;    // the open arrays and objects, outermost first
  Json* member_slot_ = nullptr;  // where the value of the last key goes
  Stop stop_ = Stop::kNone;
  bool number_too_large_ = false;
  std::size_t position_ = 0;  // byte where a syntax fault was found
  std::string token_;         // what was read there
};

// Stores a value at the root, at the end of the open array or in the slot of the last key, and
// returns its address. For {"a":[1]} the object becomes the root, the array fills the slot of "a",
// and 1 is appended to the array.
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
  // Checked before the container is created: with 1000 frames open the next array or object is
  // refused, so 1000 levels are the deepest that can be read.
  if (frames_.size() >= kMaxJsonDepth) {
    stop_ = Stop::kTooDeep;
    return false;
  }
  // The frame keeps a pointer into its parent's storage. It stays valid because the parent gains
  // no element or member until this frame is closed.
  frames_.emplace_back(add(Json(kind)));
  return true;
}

bool LimitedBuilder::key(std::string& name) {
  Frame& frame = frames_.back();
  if (++frame.keys > kMaxJsonMembers) {
    stop_ = Stop::kTooWide;
    return false;
  }
  // After a nested object closes, the slot may still point into it, but an object's value always
  // follows its own key, which sets the slot afresh first.
  member_slot_ = &frame.placer.place(frame.value->get_ref<Json::object_t&>(), std::move(name));
  return true;
}

void LimitedBuilder::raise() const {
  if (stop_ == Stop::kTooDeep) {
    throw Failure(FailureKind::kLimit,
                  "JSON的嵌套超过 " + std::to_string(kMaxJsonDepth) + " 层，无法读取");
  }
  if (stop_ == Stop::kTooWide) {
    throw Failure(FailureKind::kSyntax,
                  "JSON对象的成员超过 " + std::to_string(kMaxJsonMembers) + " 个，无法读取");
  }
  if (number_too_large_) {
    throw Failure(FailureKind::kLimit, "JSON中的数字 " + token_ + " 超出范围");
  }
  throw Failure(FailureKind::kSyntax,
                "不是有效的JSON: 第 " + std::to_string(position_) + " 个字节处有语法错误");
}

}  // namespace

Json parse_json(std::string_view text) {
  if (starts_with_bom(text)) {
    throw Failure(FailureKind::kSyntax, "不是有效的JSON: 文本开头有字节顺序标记(BOM)");
  }
  Json value;
  if (read_json_fast(text, value)) return value;
  LimitedBuilder builder(value);
  if (!Json::sax_parse(text.begin(), text.end(), &builder)) builder.raise();
  return value;
}

bool try_parse_json(std::string_view text, Json& out) {
  if (starts_with_bom(text)) return false;
  if (read_json_fast(text, out)) return true;
  // The second reading goes into a local, so a text that fails halfway leaves no partial value
  // from it in `out`.
  Json value;
  LimitedBuilder builder(value);
  if (!Json::sax_parse(text.begin(), text.end(), &builder)) return false;
  out = std::move(value);
  return true;
}

namespace {

// The library's compact dump puts no space after its separators, so the containers are walked
// here: {"a":[1,2]} comes out as {"a": [1, 2]}.
void dump_line(const Json& value, std::string& out) {
  if (value.is_object()) {
    out += '{';
    bool first = true;
    for (const auto& [key, member] : value.items()) {
      if (!first) out += ", ";
      first = false;
      // Dumping the key as a JSON string quotes and escapes it; the replace handler writes U+FFFD
      // for invalid UTF-8, where the library's default would throw.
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
