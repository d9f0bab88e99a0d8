// Thread counts from the affinity mask and the environment.
#include "services/threads.hpp"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#ifdef _OPENMP
#include <omp.h>
#endif

namespace kelvo::services {

int usable_cpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) != 0) return 1;
  return std::max(1, CPU_COUNT(&set));
}

int loop_threads() {
#ifdef _OPENMP
  if (omp_in_parallel()) return 1;
  return std::clamp(omp_get_max_threads(), 1, usable_cpus());
#else
  return 1;
#endif
}

int loop_thread_number() {
#ifdef _OPENMP
  return omp_get_thread_num();
#else
  return 0;
#endif
}

int thread_count_setting(const char* text) {
  if (text == nullptr) return 0;
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  long value = 0;
  const char* digits = p;
  while (*p >= '0' && *p <= '9') {
    value = std::min(value * 10 + (*p - '0'), 1L << 20);
    ++p;
  }
  if (p == digits) return 0;
  while (*p == ' ' || *p == '\t') ++p;
  if (*p != '\0' && *p != ',') return 0;
  return static_cast<int>(value);
}

ThreadCounts plan_thread_counts(int cpus, const char* omp_num_threads, const char* openblas_num_threads) {
  ThreadCounts t;
  t.cpus = std::max(1, cpus);
  const int omp = thread_count_setting(omp_num_threads);
  const int blas = thread_count_setting(openblas_num_threads);
  t.loops = std::min(omp > 0 ? omp : t.cpus, t.cpus);
  t.blas = std::min(blas > 0 ? blas : (omp > 0 ? omp : t.cpus), t.cpus);
  return t;
}

ThreadCounts thread_counts() {
  return plan_thread_counts(usable_cpus(), std::getenv("OMP_NUM_THREADS"), std::getenv("OPENBLAS_NUM_THREADS"));
}

void use_passive_parallel_waits(char** argv) {
  if (std::getenv("OMP_WAIT_POLICY") != nullptr || argv == nullptr || argv[0] == nullptr) return;
  if (setenv("OMP_WAIT_POLICY", "PASSIVE", 1) != 0) return;
  execv("/proc/self/exe", argv);
  // Not started anew: the program runs on as it is, with the runtime's own policy.
  unsetenv("OMP_WAIT_POLICY");
}

}  // namespace kelvo::services
