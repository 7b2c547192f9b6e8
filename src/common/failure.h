#pragma once

// How the program fails.
//
// - A failure the program expects from the world outside (a file, a feed
//   page, a record, a reply, the configuration, the update package) is a
//   `Failure`: a kind, which callers may branch on, and a message in the
//   operator's words (Chinese, naming the value or file concerned), which is
//   the {e} of every log line that reports it. The program's own code throws
//   nothing else, apart from std::bad_alloc and std::logic_error for its own
//   bugs (a fixed pattern that does not compile, a task marked done twice);
//   a library's exception that may escape (out of memory, a file-system call)
//   is worded by `describe`.
// - A failure is thrown where it is found and caught where a stage ends: the
//   record (counted failed, the run goes on), the page (an empty list), the
//   task, a start-up service, a step that must not end the run (a pause, a
//   state-file write, the JSON report), or a command (`start`: status 1).
//   Only those catch std::exception; code in between catches only
//   `Failure`, and only where the failure has an answer of its own (no
//   proxies from a list that cannot be read, the title unchanged by a rule
//   that fails).
// - A failure that has a natural empty answer is a value instead of an
//   exception: a transport's failure is `net::Error`; a reply the rules
//   cannot read is `cms::ReplyVerdict::Kind::kUnreadable`. A configured
//   value's form is checked once, at start-up (a title rule's pattern that
//   the regex engine rejects is still told where the rule is used).
// - `Fatal` is the one failure that ends start-up: the configuration file
//   cannot be read, or its document holds a value that construction refuses.
//   `main` reports it ("配置文件 … 不存在", "… 格式不正确…", otherwise
//   "程序执行出错: {e}" and the trace) and the program ends. A value no run
//   can go on with is a kind of it that ends start-up as a failed run
//   ("程序异常: {e}", status 1).

#include <exception>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

namespace common {

/// What went wrong, as far as a caller needs to know to decide what follows.
enum class FailureKind {
  kMissing,    // a file that must exist is not there
  kSyntax,     // a text that is not valid JSON, XML or UTF-8
  kLimit,      // beyond a limit the program sets: size, nesting, number range
  kForm,       // a value of the wrong form: configuration, feed, record, reply, release
  kSystem,     // the operating system refused a file operation
  kDownload,   // a download did not complete
  kArchive,    // the update package is no readable ZIP archive
  kUntrusted,  // the update package or its signature cannot be trusted
};

/// The error value: a kind and the operator's message.
class Failure : public std::exception {
 public:
  Failure(FailureKind kind, std::string message) : kind_(kind), message_(std::move(message)) {}

  FailureKind kind() const noexcept { return kind_; }
  const std::string& message() const noexcept { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  FailureKind kind_;
  std::string message_;
};

/// A failure that ends start-up; only the configuration's reading and
/// checking throw it.
class Fatal : public Failure {
 public:
  using Failure::Failure;
  explicit Fatal(Failure failure) : Failure(std::move(failure)) {}
};

/// The kind as the operator reads it in a trace ("格式不符").
std::string_view kind_text(FailureKind kind);

/// {e}: the text of the failure being reported. A library's exception is
/// worded here, so that none of its English reaches the operator unexplained.
std::string describe(const std::exception& failure);

/// {stack_trace}: C++ keeps no trace of a caught exception, so the trace
/// names the failure's kind and text ("异常类型: 格式不符: …").
std::string stack_trace(const std::exception& failure);

/// The operating system's reason for `error` (an errno value) in the
/// operator's words ("文件或目录不存在").
std::string system_reason(int error);

/// A failure of kind kSystem for an operation on `path` that failed with
/// `error` ("无法访问文件 '/x': 权限不足").
Failure system_failure(const std::filesystem::path& path, int error);

}  // namespace common
