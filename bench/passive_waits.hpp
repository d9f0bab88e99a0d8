#pragma once
// The main of a benchmark whose threads wait as the programs' threads wait (asleep, not
// spinning: on a shared machine spinning threads take the CPUs that the threads of the next tile
// are waiting for) and whose BLAS runs on one thread, as the programs set it at their start (a
// dense routine then never has a BLAS thread count to restore, which starts the library's
// threads anew on every call).
#include <benchmark/benchmark.h>

#include "platform/dense.hpp"
#include "services/threads.hpp"

namespace kelvo::bench {

inline int run_with_passive_waits(int argc, char** argv) {
  services::use_passive_parallel_waits(argv);
  dense::use_one_blas_thread();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace kelvo::bench
