#pragma once
// Runs a program of the suite (kelvo_mesh, kelvo_setup) as a process of its own in the current
// folder, so that a solver test can work on the files a real chain writes without linking the
// set-up code.
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace kelvo::solver::test {

// How a program run ended, in words for a failure message: "exit status 1", "ended by signal 9
// (Killed)", "not started: ...".
inline std::string ending_of(int wait_status) {
  if (WIFEXITED(wait_status)) return "exit status " + std::to_string(WEXITSTATUS(wait_status));
  if (WIFSIGNALED(wait_status))
    return "ended by signal " + std::to_string(WTERMSIG(wait_status)) + " (" + strsignal(WTERMSIG(wait_status)) + ")";
  return "wait status " + std::to_string(wait_status);
}

// Returns the program's exit status, or -1 when it could not be started or did not exit (ended
// by a signal); ended, when given, receives how it ended. The wait goes on through signals that
// interrupt it: the program is never left running while the test reads its files.
inline int run_program(const char* path, std::vector<std::string> args, std::string* ended = nullptr) {
  args.insert(args.begin(), path);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::string how;
  int result = -1;
  pid_t pid = 0;
  if (const int e = posix_spawn(&pid, path, nullptr, nullptr, argv.data(), environ); e != 0) {
    how = std::string("not started: ") + std::strerror(e);
  } else {
    int st = 0;
    pid_t w = 0;
    do {
      w = waitpid(pid, &st, 0);
    } while (w < 0 && errno == EINTR);
    if (w != pid) {
      how = std::string("not waited for: ") + std::strerror(errno);
    } else {
      how = ending_of(st);
      if (WIFEXITED(st)) result = WEXITSTATUS(st);
    }
  }
  if (ended != nullptr) *ended = how;
  return result;
}

// Meshes (defaults.inp) and sets up (setup.inp) the model whose inputs are in folder dir, there;
// the exit statuses of both programs and how each ended. The set-up is not run after a failed
// mesh (it would only fail on the missing panel model).
struct ChainStatus {
  int mesh = -1, setup = -1;
  std::string mesh_ended = "not run", setup_ended = "not run";
};
inline ChainStatus mesh_and_set_up(const std::filesystem::path& dir, const char* mesh_program,
                                   const char* setup_program) {
  const std::filesystem::path old = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  ChainStatus s;
  s.mesh = run_program(mesh_program, {"/INPUT=defaults.inp", "/MODE=BATCH"}, &s.mesh_ended);
  if (s.mesh == 0) s.setup = run_program(setup_program, {"/INPUT=setup"}, &s.setup_ended);
  std::filesystem::current_path(old);
  return s;
}

}  // namespace kelvo::solver::test
