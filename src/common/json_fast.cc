#include "common/json_fast.h"

#include <simdjson.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/json_members.h"
#include "common/mutex.h"

namespace common {

namespace {

namespace dom = simdjson::dom;

// Converts a value read by the SIMD reader; false when the library would
// build something else from the text.
bool convert(dom::element element, Json& out);

bool convert_array(dom::array array, Json& out) {
  out = Json::array();
  auto& elements = out.get_ref<Json::array_t&>();
  // Sized once: grown one by one, every member would be moved at each growth.
  elements.reserve(array.size());
  for (dom::element element : array) {
    elements.emplace_back();
    if (!convert(element, elements.back())) return false;
  }
  return true;
}

bool convert_object(dom::object object, Json& out) {
  out = Json::object();
  auto& members = out.get_ref<Json::object_t&>();
  members.reserve(std::min(object.size(), kMaxJsonMembers));
  MemberPlacer placer;
  std::size_t keys = 0;  // repeats included, as the library's reader counts them
  for (dom::key_value_pair member : object) {
    if (++keys > kMaxJsonMembers) return false;
    if (!convert(member.value, placer.place(members, std::string(member.key)))) return false;
  }
  return true;
}

bool convert(dom::element element, Json& out) {
  switch (element.type()) {
    case dom::element_type::ARRAY:
      return convert_array(element.get_array().value_unsafe(), out);
    case dom::element_type::OBJECT:
      return convert_object(element.get_object().value_unsafe(), out);
    case dom::element_type::INT64: {
      std::int64_t value = element.get_int64().value_unsafe();
      // The library reads an integer without a sign as unsigned.
      out = value >= 0 ? Json(static_cast<std::uint64_t>(value)) : Json(value);
      return true;
    }
    case dom::element_type::UINT64:
      out = element.get_uint64().value_unsafe();
      return true;
    case dom::element_type::DOUBLE:
      out = element.get_double().value_unsafe();
      return true;
    case dom::element_type::STRING:
      out = std::string(element.get_string().value_unsafe());
      return true;
    case dom::element_type::BOOL:
      out = element.get_bool().value_unsafe();
      return true;
    case dom::element_type::NULL_VALUE:
      out = nullptr;
      return true;
  }
  return false;
}

constexpr std::size_t kKeptCapacity = 512 * 1024;

bool read_with(dom::parser& parser, std::string_view text, Json& out) {
  // The depth is set once; the buffers then grow with the texts read.
  if (parser.max_depth() != kMaxJsonDepth &&
      parser.allocate(text.size(), kMaxJsonDepth) != simdjson::SUCCESS) {
    return false;
  }
  dom::element root;
  // The text is copied into the reader's padded buffer: it reads past the end.
  if (parser.parse(text.data(), text.size()).get(root) != simdjson::SUCCESS) return false;
  Json value;
  if (!convert(root, value)) return false;
  out = std::move(value);
  return true;
}

// The integer "-0": signed zero to the library, but the same value as "0"
// here. A "-0" that ends where a number may end could be one (or lie in a
// text; either way the library's reader is asked).
bool may_hold_negative_zero(std::string_view text) {
  for (std::size_t at = text.find("-0"); at != std::string_view::npos;
       at = text.find("-0", at + 2)) {
    if (at + 2 == text.size()) return true;
    switch (text[at + 2]) {
      case ',':
      case ']':
      case '}':
      case ' ':
      case '\t':
      case '\n':
      case '\r':
        return true;
      default:
        break;
    }
  }
  return false;
}

// Readers kept from text to text with their buffers. A thread takes one
// while it reads (a new one when all are taken) and gives it back, so there
// are about as many as texts are read at once, not one per thread: a run has
// a fetch thread for every page it reads ahead.
class ReaderPool {
 public:
  std::unique_ptr<dom::parser> take() EXCLUDES(mutex_) {
    {
      MutexLock lock(mutex_);
      if (!idle_.empty()) {
        std::unique_ptr<dom::parser> reader = std::move(idle_.back());
        idle_.pop_back();
        return reader;
      }
    }
    return std::make_unique<dom::parser>();
  }

  void give_back(std::unique_ptr<dom::parser> reader) EXCLUDES(mutex_) {
    // Buffers grown for an unusually large text are not kept.
    if (reader->capacity() > kKeptCapacity) return;
    MutexLock lock(mutex_);
    idle_.push_back(std::move(reader));
  }

 private:
  Mutex mutex_;
  std::vector<std::unique_ptr<dom::parser>> idle_ GUARDED_BY(mutex_);
};

// Texts up to this size (a long reply, a short page) have readers of their
// own: in one shared pool every reader would in time grow to a feed page's
// buffers, although only the few fetches decode pages at once.
constexpr std::size_t kSmallText = 16 * 1024;

ReaderPool& reader_pool(std::size_t text_size) {
  // Never destroyed: a thread may still be reading while the process ends.
  static ReaderPool* small = new ReaderPool;
  static ReaderPool* large = new ReaderPool;
  return text_size <= kSmallText ? *small : *large;
}

// Texts up to this size (a receive API's answer) are read by a reader of
// the thread's own: every posting worker reads one such text a record, and
// a shared reader would pass its buffers from core to core and its pool's
// lock from worker to worker. Its buffers never outgrow this size.
constexpr std::size_t kThreadsOwnText = 2 * 1024;

}  // namespace

bool read_json_fast(std::string_view text, Json& out) {
  if (text.size() > kFastJsonLimit || may_hold_negative_zero(text)) return false;
  if (text.size() <= kThreadsOwnText) {
    thread_local dom::parser reader;
    return read_with(reader, text, out);
  }
  ReaderPool& readers = reader_pool(text.size());
  std::unique_ptr<dom::parser> reader = readers.take();
  bool read = read_with(*reader, text, out);
  readers.give_back(std::move(reader));
  return read;
}

}  // namespace common
