#include "common/values.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "common/text.h"

namespace common {

bool is_set(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return false;
    case Json::value_t::boolean:
      return value.get<bool>();
    case Json::value_t::number_integer:
      return value.get<std::int64_t>() != 0;
    case Json::value_t::number_unsigned:
      return value.get<std::uint64_t>() != 0;
    case Json::value_t::number_float:
      return value.get<double>() != 0.0;
    case Json::value_t::string:
      return !value.get_ref<const std::string&>().empty();
    case Json::value_t::array:
    case Json::value_t::object:
      return !value.empty();
    default:
      return true;
  }
}

const Json* find_member(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

Json member_or(const Json& object, std::string_view key, Json fallback) {
  const Json* member = find_member(object, key);
  return member ? *member : fallback;
}

bool member_set(const Json& object, std::string_view key) {
  const Json* member = find_member(object, key);
  return member && is_set(*member);
}

const Json& member_or_null(const Json& object, std::string_view key) {
  static const Json null_value;
  const Json* member = find_member(object, key);
  return member ? *member : null_value;
}

const Json& first_set(const Json& object, std::string_view first, std::string_view second) {
  static const Json null_value;
  const Json* a = find_member(object, first);
  if (a && is_set(*a)) return *a;
  const Json* b = find_member(object, second);
  return b ? *b : null_value;
}

std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b > 0 ? std::numeric_limits<std::int64_t>::max()
               : std::numeric_limits<std::int64_t>::min();
}

std::int64_t saturating_sub(std::int64_t a, std::int64_t b) {
  std::int64_t difference = 0;
  if (!__builtin_sub_overflow(a, b, &difference)) return difference;
  return b < 0 ? std::numeric_limits<std::int64_t>::max()
               : std::numeric_limits<std::int64_t>::min();
}

namespace {

std::optional<std::int64_t> real_to_integer(double real) {
  if (std::isnan(real)) return std::nullopt;
  // 2^63 is the first real above the range; every real below it converts exactly.
  constexpr double kBeyondRange = 9223372036854775808.0;
  double whole = std::trunc(real);
  if (whole >= kBeyondRange) return std::numeric_limits<std::int64_t>::max();
  if (whole < -kBeyondRange) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(whole);
}

}  // namespace

std::optional<std::int64_t> text_to_integer(std::string_view text) {
  std::string_view s = trim_view(text);
  if (s.empty()) return std::nullopt;
  bool negative = false;
  if (s.front() == '+' || s.front() == '-') {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  // Accumulate as a negative number so that the minimum value fits.
  std::int64_t result = 0;
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    int digit = c - '0';
    if (result < (kMin + digit) / 10) return std::nullopt;
    result = result * 10 - digit;
  }
  if (!negative) {
    if (result == kMin) return std::nullopt;
    result = -result;
  }
  return result;
}

std::optional<std::int64_t> to_integer(const Json& value) {
  switch (value.type()) {
    case Json::value_t::boolean:
      return value.get<bool>() ? 1 : 0;
    case Json::value_t::number_integer:
      return value.get<std::int64_t>();
    case Json::value_t::number_unsigned: {
      auto u = value.get<std::uint64_t>();
      if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return std::nullopt;
      }
      return static_cast<std::int64_t>(u);
    }
    case Json::value_t::number_float:
      return real_to_integer(value.get<double>());
    case Json::value_t::string:
      return text_to_integer(value.get_ref<const std::string&>());
    default:
      return std::nullopt;
  }
}

std::optional<double> to_real(const Json& value) {
  if (is_number_like(value)) return number_value(value);
  if (!value.is_string()) return std::nullopt;
  std::string text(trim_view(value.get_ref<const std::string&>()));
  if (text.empty()) return std::nullopt;
  for (char c : text) {
    bool allowed =
        (c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-' || c == 'e' || c == 'E';
    if (!allowed) return std::nullopt;
  }
  char* end = nullptr;
  errno = 0;
  double d = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size()) return std::nullopt;
  return d;
}

std::string kind_words(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "空值";
    case Json::value_t::boolean:
      return "布尔值";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      return "数字";
    case Json::value_t::string:
      return "文本";
    case Json::value_t::array:
      return "列表";
    case Json::value_t::object:
      return "对象";
    default:
      return "其他值";
  }
}

std::string kind_and_value(const Json& value) {
  if (value.is_null()) return kind_words(value);
  return kind_words(value) + " " + repr_form(value);
}

bool is_number_like(const Json& value) { return value.is_number() || value.is_boolean(); }

double number_value(const Json& value) {
  if (value.is_boolean()) return value.get<bool>() ? 1.0 : 0.0;
  return value.get<double>();
}

bool is_numeric_zero(const Json& value) {
  return is_number_like(value) && number_value(value) == 0;
}

std::string real_text(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  return Json(value).dump();
}

namespace {

std::string quote_text(const std::string& text) {
  char quote =
      (text.find('\'') != std::string::npos && text.find('"') == std::string::npos) ? '"' : '\'';
  std::string out(1, quote);
  for (char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c == quote) out += '\\';
        out += c;
    }
  }
  out += quote;
  return out;
}

}  // namespace

std::string repr_form(const Json& value) {
  switch (value.type()) {
    case Json::value_t::string:
      return quote_text(value.get_ref<const std::string&>());
    case Json::value_t::array: {
      std::string out = "[";
      bool first = true;
      for (const auto& element : value) {
        if (!first) out += ", ";
        first = false;
        out += repr_form(element);
      }
      return out + "]";
    }
    case Json::value_t::object: {
      std::string out = "{";
      bool first = true;
      for (const auto& [key, member] : value.items()) {
        if (!first) out += ", ";
        first = false;
        out += quote_text(key) + ": " + repr_form(member);
      }
      return out + "}";
    }
    default:
      return text_form(value);
  }
}

std::string text_form(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "None";
    case Json::value_t::boolean:
      return value.get<bool>() ? "True" : "False";
    case Json::value_t::number_integer:
      return std::to_string(value.get<std::int64_t>());
    case Json::value_t::number_unsigned:
      return std::to_string(value.get<std::uint64_t>());
    case Json::value_t::number_float:
      return real_text(value.get<double>());
    case Json::value_t::string:
      return value.get<std::string>();
    default:
      return repr_form(value);
  }
}

}  // namespace common
