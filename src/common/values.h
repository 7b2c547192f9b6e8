#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/json.h"

namespace common {

/// A value is empty when it is null, false, the number 0, the empty text,
/// the empty array or the empty object; any other value is set.
bool is_set(const Json& value);

/// The member `key` of `object` is set; a missing key, or a value that is
/// not an object, counts as empty.
bool member_set(const Json& object, std::string_view key);

/// A copy of the member `key`, or `fallback` when `object` is not an object
/// or lacks it. Returned by value so that a temporary fallback never dangles.
Json member_or(const Json& object, std::string_view key, Json fallback);

/// The member `key`, or a null value when `object` is not an object or
/// lacks it; the reference lives as long as `object`.
const Json& member_or_null(const Json& object, std::string_view key);
/// The member `key` of `object`; nullptr when it has none or is no object.
const Json* find_member(const Json& object, std::string_view key);

/// "`first` or `second`": the first member when it is set, else the second
/// (null when missing).
const Json& first_set(const Json& object, std::string_view first, std::string_view second);

/// Integer conversion: a JSON integer unchanged, a real truncated toward zero
/// and clamped to the 64-bit range (1e30 gives the largest integer, an
/// infinity its end of the range), true and false as 1 and 0, a text of an
/// optional sign and decimal digits with optional surrounding white space.
/// Anything else gives nullopt: a real that is not a number, an unsigned
/// integer or a text out of the 64-bit range, and every other kind.
std::optional<std::int64_t> to_integer(const Json& value);

/// a + b and a - b, held at the ends of the 64-bit range instead of
/// overflowing: counts taken from outside can be anything.
std::int64_t saturating_add(std::int64_t a, std::int64_t b);
std::int64_t saturating_sub(std::int64_t a, std::int64_t b);

/// Integer conversion of a text alone.
std::optional<std::int64_t> text_to_integer(std::string_view text);

/// Real-number conversion: numbers, true and false, and texts that read as a
/// decimal number (surrounding white space allowed). Anything else: nullopt.
std::optional<double> to_real(const Json& value);

/// The plain text form of a value placed in a message: a text unchanged, an
/// integer in decimal, true and false as True and False, null as None, a
/// real in its shortest form, arrays and objects in their printed form
/// (['a', 1], {'k': 'v'}).
std::string text_form(const Json& value);

/// The printed form used inside containers: texts quoted ('a').
std::string repr_form(const Json& value);

/// The kind of a value as the operator reads it in a failure: 空值, 布尔值,
/// 数字, 文本, 列表, 对象.
std::string kind_words(const Json& value);

/// The kind followed by the value's printed form, as a failure names a
/// configured value: "数字 5", "文本 'abc'", "对象 {}"; null is "空值" alone.
std::string kind_and_value(const Json& value);

/// Writes a real number as the program shows it (1.0, 3.9, 1e+20).
std::string real_text(double value);

/// Numeric equality with zero: the integer 0, the real 0.0 or false.
bool is_numeric_zero(const Json& value);

/// Numeric kinds: integers, reals and true/false.
bool is_number_like(const Json& value);

/// Numeric value of a number-like value (true and false as 1 and 0).
double number_value(const Json& value);

}  // namespace common
