// The thread counts of a process as the programs take them, for test_threads: prints the CPUs it
// may use, the threads of its loops (thread_counts, loop_threads), the threads a parallel region
// of loop_threads() then holds and the wait policy it runs with. With KELVO_START_PASSIVE set it
// first starts itself anew for passive waits, as kelvo_setup and kelvo_solve do.
#include <omp.h>

#include <cstdio>
#include <cstdlib>

#include "services/threads.hpp"

int main(int, char** argv) {
  namespace ks = kelvo::services;
  if (std::getenv("KELVO_START_PASSIVE") != nullptr) ks::use_passive_parallel_waits(argv);
  const ks::ThreadCounts t = ks::thread_counts();
  const int loops = ks::loop_threads();
  int team = 0;
#pragma omp parallel num_threads(loops)
  {
#pragma omp single
    team = omp_get_num_threads();
  }
  const char* policy = std::getenv("OMP_WAIT_POLICY");
  std::printf("%d %d %d %d %s\n", ks::usable_cpus(), t.loops, loops, team, policy != nullptr ? policy : "-");
  return 0;
}
