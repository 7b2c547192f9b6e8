/*
 * Turns exceptions and errno values into the operator's wording. system_reason words an errno,
 * system_failure adds the path, describe routes file-system exceptions through both, and
 * stack_trace puts a kind in front of describe's text. Nothing here throws a Failure:
 * system_failure returns one for the caller to throw or read.
 */
#include "common/failure.h"

#include <cxxabi.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <typeinfo>

namespace common {

namespace {

std::string type_name(const std::exception& failure) {
  const char* mangled = typeid(failure).name();
  int status = 0;
  // __cxa_demangle returns a malloc'd buffer, so it is released with std::free; the return below
  // copies the text into a string before that happens.
  std::unique_ptr<char, decltype(&std::free)> demangled(
      abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
  return status == 0 && demangled ? demangled.get() : mangled;
}

}  // namespace

std::string_view kind_text(FailureKind kind) {
  switch (kind) {
    case FailureKind::kMissing:
      return "不存在";
    case FailureKind::kSyntax:
      return "格式错误";
    case FailureKind::kLimit:
      return "超出限制";
    case FailureKind::kForm:
      return "格式不符";
    case FailureKind::kSystem:
      return "系统错误";
    case FailureKind::kDownload:
      return "下载失败";
    case FailureKind::kArchive:
      return "无效的压缩包";
    case FailureKind::kUntrusted:
      return "无法验证";
  }
  // Reached only by a value outside the enumerators; the switch has no default, so compilers can
  // warn about a new kind left out.
  return "";
}

std::string describe(const std::exception& failure) {
  if (dynamic_cast<const std::bad_alloc*>(&failure)) return "内存不足";
  if (const auto* file = dynamic_cast<const std::filesystem::filesystem_error*>(&failure)) {
    // Wording the failure from its code drops the library's own text. Only the first path is
    // named, even for an operation on two, such as a rename.
    return system_failure(file->path1(), file->code().value()).message();
  }
  return failure.what();
}

std::string stack_trace(const std::exception& failure) {
  std::string kind;
  if (const auto* own = dynamic_cast<const Failure*>(&failure)) {
    kind = kind_text(own->kind());
  } else if (dynamic_cast<const std::filesystem::filesystem_error*>(&failure)) {
    kind = kind_text(FailureKind::kSystem);
  } else {
    // Other exceptions carry no kind, so their class name stands in, for example
    // std::out_of_range.
    kind = type_name(failure);
  }
  return "异常类型: " + kind + ": " + describe(failure);
}

std::string system_reason(int error) {
  switch (error) {
    case ENOENT:
      return "文件或目录不存在";
    case EACCES:
    case EPERM:
      return "权限不足";
    case EISDIR:
      return "这是一个目录";
    case ENOTDIR:
      return "路径中有一部分不是目录";
    case ENOSPC:
      return "磁盘空间不足";
    case EROFS:
      return "文件系统只读";
    case EEXIST:
      return "文件已存在";
    case ELOOP:
      return "符号链接层数过多";
    case ENAMETOOLONG:
      return "路径过长";
    case EMFILE:
    case ENFILE:
      return "打开的文件过多";
    case EIO:
      return "输入输出错误";
    case ENOMEM:
      return "内存不足";
    default:
      return "系统错误 " + std::to_string(error) + " (" + std::strerror(error) + ")";
  }
}

Failure system_failure(const std::filesystem::path& path, int error) {
  return Failure(FailureKind::kSystem,
                 "无法访问文件 '" + path.string() + "': " + system_reason(error));
}

}  // namespace common
