#pragma once

#include <optional>
#include <string>
#include <utility>

#include "common/failure.h"

namespace common {

/// A setting read once, at start-up, whose malformed value must fail only
/// where it is used, as operators know it: a bad `threads` ends the run after
/// the tasks were queued, a filter keyword that is no text fails each item
/// that reaches it.
template <typename T>
class Checked {
 public:
  static Checked valid(T value) { return Checked(std::move(value), {}); }
  /// A configured value of the wrong form, worded for the operator.
  static Checked invalid(std::string message) {
    return Checked(std::nullopt, Failure(FailureKind::kForm, std::move(message)));
  }

  /// The value, or `fallback` when it is malformed.
  T value_or(T fallback) const { return value_ ? *value_ : fallback; }

  /// The value; throws its common::Failure when it is malformed.
  const T& get() const {
    if (!value_) throw *failure_;
    return *value_;
  }

 private:
  Checked(std::optional<T> value, std::optional<Failure> failure)
      : value_(std::move(value)), failure_(std::move(failure)) {}

  std::optional<T> value_;
  std::optional<Failure> failure_;
};

}  // namespace common
