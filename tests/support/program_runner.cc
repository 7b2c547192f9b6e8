#include "support/program_runner.h"

#include "support/files.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace testing_support {

namespace {}  // namespace

std::string collector_binary() { return std::string(COLLECTOR_BINARY_DIR) + "/maccms-collector"; }

RunningProgram::RunningProgram(const std::string& program,
                               const std::vector<std::string>& arguments,
                               const std::string& working_dir,
                               const std::vector<std::string>& environment) {
  // argv holds bare pointers into `storage`, so `storage` must not change once they are taken; the
  // program's own path becomes argv[0].
  std::vector<std::string> storage{program};
  storage.insert(storage.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& argument : storage) argv.push_back(argument.data());
  argv.push_back(nullptr);
  // The caller's entries come first, so a lookup that stops at the first match, as glibc's getenv
  // does, finds them before an inherited entry of the same name.
  std::vector<std::string> env_storage = environment;
  for (char** entry = environ; *entry; ++entry) env_storage.emplace_back(*entry);
  std::vector<char*> envp;
  for (auto& entry : env_storage) envp.push_back(entry.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  std::string out_path = capture_.path() + "/stdout";
  std::string err_path = capture_.path() + "/stderr";
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addchdir_np(&actions, working_dir.c_str());
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t empty;
  sigemptyset(&empty);
  // A child inherits the blocked signals of the thread that starts it; the empty mask lets those
  // from send_signal() arrive.
  posix_spawnattr_setsigmask(&attributes, &empty);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
  // No PATH search takes place, and an error comes back as the return value, not in errno.
  int rc = posix_spawn(&pid_, program.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (rc != 0) throw std::runtime_error("could not start " + program);
}

RunningProgram::~RunningProgram() {
  // After wait() has reaped the child its pid may belong to another process, so only an unfinished
  // one is killed.
  if (!finished_ && pid_ > 0) {
    ::kill(pid_, SIGKILL);
    wait();
  }
}

bool RunningProgram::wait_for(const std::string& text, double timeout_seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    // Both files are searched from their start each time, so text written before the call counts
    // too.
    if (out().find(text) != std::string::npos || err().find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

void RunningProgram::send_signal(int signal_number) { ::kill(pid_, signal_number); }

int RunningProgram::wait() {
  // A child can be reaped only once; later calls return the kept status.
  if (!finished_) {
    int raw = 0;
    ::waitpid(pid_, &raw, 0);
    status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    finished_ = true;
  }
  return status_;
}

std::string RunningProgram::out() const { return read_file(capture_.path() + "/stdout"); }
std::string RunningProgram::err() const { return read_file(capture_.path() + "/stderr"); }

RunResult run_program(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& working_dir, const std::vector<std::string>& environment) {
  RunningProgram running(program, arguments, working_dir, environment);
  RunResult result;
  result.status = running.wait();
  result.out = running.out();
  result.err = running.err();
  return result;
}

RunResult run_collector(const TempDir& dir, std::vector<std::string> arguments) {
  arguments.insert(arguments.end(), {"-c", "config.json"});
  return run_program(collector_binary(), arguments, dir.path());
}

}  // namespace testing_support
