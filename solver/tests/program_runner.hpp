#pragma once
// Runs a program of the suite (kelvo_mesh, kelvo_setup) as a process of its own in the current
// folder, so that a solver test can work on the files a real chain writes without linking the
// set-up code.
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

extern char** environ;

namespace kelvo::solver::test {

// Returns the program's exit status, or -1 when it could not be started or did not exit.
inline int run_program(const char* path, std::vector<std::string> args) {
  args.insert(args.begin(), path);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, path, nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int st = 0;
  if (waitpid(pid, &st, 0) != pid) return -1;
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

}  // namespace kelvo::solver::test
