#pragma once
// Runs a program of the suite (kelvo_mesh, kelvo_setup) as a process of its own in the current
// folder, so that a solver test can work on the files a real chain writes without linking the
// set-up code.
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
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

// Meshes (defaults.inp) and sets up (setup.inp) the model whose inputs are in folder dir, there;
// the exit statuses of both programs.
struct ChainStatus {
  int mesh = -1, setup = -1;
};
inline ChainStatus mesh_and_set_up(const std::filesystem::path& dir, const char* mesh_program,
                                   const char* setup_program) {
  const std::filesystem::path old = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  ChainStatus s;
  s.mesh = run_program(mesh_program, {"/INPUT=defaults.inp", "/MODE=BATCH"});
  s.setup = run_program(setup_program, {"/INPUT=setup"});
  std::filesystem::current_path(old);
  return s;
}

}  // namespace kelvo::solver::test
