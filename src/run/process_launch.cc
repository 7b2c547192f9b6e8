/*
 * Starts another program through posix_spawn and returns without waiting for it; the program path
 * is used as given, with no search of PATH.
 */
#include "run/process_launch.h"

#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include "common/failure.h"

extern char** environ;

namespace run {

bool launch_detached(const std::string& program, const std::vector<std::string>& arguments,
                     std::string& error) {
  std::vector<std::string> storage;
  storage.reserve(arguments.size() + 1);
  storage.push_back(program);
  storage.insert(storage.end(), arguments.begin(), arguments.end());
  // These pointers lead into the strings of `storage`, so they are taken only once it is full: a
  // later reallocation could leave them dangling.
  std::vector<char*> argv;
  for (auto& argument : storage) argv.push_back(argument.data());
  argv.push_back(nullptr);

  // The new program must not inherit the blocked interrupt of this one.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t empty;
  sigemptyset(&empty);
  posix_spawnattr_setsigmask(&attributes, &empty);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, program.c_str(), nullptr, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  // posix_spawn returns the error number itself instead of setting errno.
  if (rc != 0) {
    error = "无法启动 '" + program + "': " + common::system_reason(rc);
    return false;
  }
  return true;
}

}  // namespace run
