#include "report/console.h"

#include <cstdio>
#include <cstdlib>
#include <ostream>

#include "common/logger.h"

namespace report {

std::function<void(int status)> exit_at_once(std::ostream& out) {
  return [&out](int status) {
    out.flush();
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
  };
}

Console::Console(std::ostream& out, std::function<void(int status)> exit_process, bool echo)
    : out_(out), exit_process_(std::move(exit_process)), echo_(echo) {}

void Console::print_line(const std::string& line) { print_raw(line + "\n"); }

void Console::print_raw(const std::string& text) {
  bool written = false;
  {
    common::MutexLock lock(mutex_);
    // Both streams may be the same terminal: the progress line makes way.
    common::Logger::instance().beside_status([&] {
      out_ << text;
      out_.flush();
    });
    written = static_cast<bool>(out_);
  }
  if (!written) {
    // Nobody reads the report any more (a closed pipe, a full disk): the
    // run cannot tell its outcome, so it ends as failed.
    common::log_error("程序异常: 标准输出无法写入");
    end_process(1);
  }
}

void Console::echo(const std::string& line) {
  if (echo_) print_line(line);
}

void Console::end_process(int status) { exit_process_(status); }

void Console::show_progress(common::Clock& clock, ProgressLine::Figures figures,
                            ProgressLine::Write write) {
  progress_ = std::make_unique<ProgressLine>(clock, std::move(figures), std::move(write));
  progress_shown_.emplace(*progress_);
  progress_->tick();
}

void Console::hide_progress() { progress_shown_.reset(); }

void Console::tick_progress() {
  if (progress_) progress_->tick();
}

void Console::print_report(const Totals& totals, double elapsed_minutes,
                           const std::vector<SourceReport>& sources, std::string_view early_end) {
  print_raw(statistics_report(totals, elapsed_minutes, early_end));
  if (!sources.empty()) print_raw(source_report(sources));
}

}  // namespace report
