#pragma once

#include <exception>
#include <stdexcept>
#include <string>

namespace common {

/// A failure raised by the program's own rules, with its message as {e}.
class Failure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// {e}: the text of the failure being reported.
std::string describe(const std::exception& failure);

/// {stack_trace}: C++ keeps no trace of a caught exception, so the trace
/// names the failure's type and text ("异常类型: common::Failure: …").
std::string stack_trace(const std::exception& failure);

}  // namespace common
