#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/logger.h"

namespace fuzz_support {

/// Every record is built, as with DEBUG on, so the text of every log line is
/// exercised too, and then dropped: the fuzzer's own output stays readable.
inline void silence_logger() {
  common::Logger::instance().set_threshold(common::Level::kDebug);
  common::Logger::instance().set_sink([](common::Level, const std::string&, const std::string&) {});
}

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

/// The text up to the first line feed (all of it when there is none); the
/// rest, after that line feed, stays in `text`.
inline std::string_view take_line(std::string_view& text) {
  std::size_t end = text.find('\n');
  std::string_view line = text.substr(0, end);
  text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  return line;
}

}  // namespace fuzz_support
