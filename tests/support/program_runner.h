#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "support/files.h"

namespace testing_support {

/// The built collector executable of this build tree.
std::string collector_binary();

/// A program started in the background with its standard output and error
/// captured to files, so the test can watch them and interrupt it.
class RunningProgram {
 public:
  /// `environment` entries ("NAME=value") are added to this process's own.
  RunningProgram(const std::string& program, const std::vector<std::string>& arguments,
                 const std::string& working_dir, const std::vector<std::string>& environment = {});
  ~RunningProgram();

  /// Waits (up to `timeout_seconds`) until stdout or stderr contains `text`.
  bool wait_for(const std::string& text, double timeout_seconds = 30);
  void send_signal(int signal_number);
  pid_t pid() const { return pid_; }
  /// Waits for the end and returns the exit status (-1 for a signal death).
  int wait();
  std::string out() const;
  std::string err() const;

 private:
  pid_t pid_ = -1;
  int status_ = -1;
  bool finished_ = false;
  TempDir capture_;
};

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};

/// Runs the program to its end in `working_dir`.
RunResult run_program(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& working_dir,
                      const std::vector<std::string>& environment = {});

/// Runs the built collector to its end in `dir` with `arguments` followed by
/// "-c config.json", the configuration the test wrote there.
RunResult run_collector(const TempDir& dir, std::vector<std::string> arguments = {});

}  // namespace testing_support
