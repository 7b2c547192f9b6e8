#include "common/failure.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace common {

namespace {

std::string type_name(const std::exception& failure) {
  const char* mangled = typeid(failure).name();
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> demangled(
      abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
  return status == 0 && demangled ? demangled.get() : mangled;
}

}  // namespace

std::string describe(const std::exception& failure) { return failure.what(); }

std::string stack_trace(const std::exception& failure) {
  return "异常类型: " + type_name(failure) + ": " + failure.what();
}

}  // namespace common
