// Thread counts from the affinity mask and the environment.
#include "services/threads.hpp"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#ifdef _OPENMP
#include <omp.h>
#endif

namespace kelvo::services {

namespace {

// The CPUs of the OpenMP runtime's places into `set` when it binds the threads of a region to
// all of them (OMP_PLACES, or OMP_PROC_BIND close, spread or true): the runtime then pins the
// initial thread to its first place before the program starts, so that the calling thread's
// mask holds that place alone while the threads of a region go to every place. The places are
// taken from the process's mask as it was when the runtime started. False when the runtime binds
// no threads, or binds them all to the initial thread's place (OMP_PROC_BIND=primary): the
// calling thread's mask is then the team's.
bool place_set(cpu_set_t& set) {
  // the places are fixed when the runtime starts: taken once
  static const std::pair<bool, cpu_set_t> places = [] {
    std::pair<bool, cpu_set_t> p{false, {}};
    CPU_ZERO(&p.second);
#ifdef _OPENMP
    const omp_proc_bind_t bind = omp_get_proc_bind();
    if (bind == omp_proc_bind_false || bind == omp_proc_bind_primary) return p;
    std::vector<int> ids;
    for (int k = 0; k < omp_get_num_places(); ++k) {
      ids.resize(static_cast<std::size_t>(std::max(0, omp_get_place_num_procs(k))));
      omp_get_place_proc_ids(k, ids.data());
      for (const int id : ids)
        if (id >= 0 && id < CPU_SETSIZE) CPU_SET(id, &p.second);
    }
    p.first = CPU_COUNT(&p.second) > 0;
#endif
    return p;
  }();
  set = places.second;
  return places.first;
}

}  // namespace

int usable_cpus() {
  cpu_set_t set;
  if (place_set(set)) return CPU_COUNT(&set);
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
  // A runtime that binds its threads to places has pinned this thread to the first of them, and
  // the program started anew would find that one place for all the CPUs it may use: the thread
  // takes the CPUs of every place again for the start.
  cpu_set_t pinned, places;
  const bool widened = place_set(places) && sched_getaffinity(0, sizeof(pinned), &pinned) == 0 &&
                       sched_setaffinity(0, sizeof(places), &places) == 0;
  execv("/proc/self/exe", argv);
  // Not started anew: the program runs on as it is, with the runtime's own policy and place.
  if (widened) (void)sched_setaffinity(0, sizeof(pinned), &pinned);
  unsetenv("OMP_WAIT_POLICY");
}

}  // namespace kelvo::services
