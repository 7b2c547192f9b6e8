// Runs a command and writes what it cost to a file, as one line:
// "WALL_SECONDS USER_SECONDS SYSTEM_SECONDS PEAK_RSS_KIB EXIT_STATUS".
// The times and the peak resident memory are the command's own (wait4), not
// those of a shell around it.
//
// usage: run-measured STATS_FILE COMMAND [ARGUMENT...]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

namespace {

double seconds(const timeval& time) { return time.tv_sec + time.tv_usec / 1e6; }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: run-measured STATS_FILE COMMAND [ARGUMENT...]\n", stderr);
    return 2;
  }
  auto started = std::chrono::steady_clock::now();
  pid_t child = fork();
  if (child < 0) {
    std::perror("run-measured: fork");
    return 2;
  }
  if (child == 0) {
    execvp(argv[2], argv + 2);
    std::perror("run-measured: exec");
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) {
    std::perror("run-measured: wait4");
    return 2;
  }
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  int exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::FILE* stats = std::fopen(argv[1], "w");
  if (!stats) {
    std::perror("run-measured: stats file");
    return 2;
  }
  std::fprintf(stats, "%.4f %.4f %.4f %ld %d\n", wall, seconds(usage.ru_utime),
               seconds(usage.ru_stime), usage.ru_maxrss, exit_status);
  std::fclose(stats);
  return exit_status;
}
