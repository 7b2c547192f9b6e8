#pragma once

#include <optional>
#include <utility>

#include "common/failure.h"

namespace testing_support {

/// The common::Failure that `call` throws, or nothing when it returns.
template <typename Call>
std::optional<common::Failure> thrown_failure(Call&& call) {
  try {
    std::forward<Call>(call)();
  } catch (const common::Failure& failure) {
    return failure;
  }
  return std::nullopt;
}

}  // namespace testing_support
