#pragma once
// Thread counts of the two kinds of parallel work a program does: its own parallel loops, and
// the tiles of one large factorisation, solve or product (platform/dense.hpp; the BLAS itself
// computes on one thread, so that results are the same on any machine). Both follow the CPUs the
// process may use (its affinity mask, which `taskset` and batch schedulers set, or the OpenMP
// places its threads are bound to) and the limits of its environment, and neither ever exceeds
// those CPUs. They take turns: a factorisation inside a parallel loop runs on its own thread, so
// the two never hold more threads than CPUs.
namespace kelvo::services {

struct ThreadCounts {
  int cpus = 1;   // CPUs the process may use (usable_cpus)
  int loops = 1;  // OpenMP threads of the program's parallel loops
  int blas = 1;   // most threads one factorisation, solve or product may take
};

// The CPUs the process may run on, at least 1: those of its affinity mask, or, when the OpenMP
// runtime binds its threads to places (OMP_PLACES, OMP_PROC_BIND), those of the places (the
// runtime has then pinned the calling thread to one place).
int usable_cpus();

// The threads of one of the program's own parallel loops: the OpenMP count, at most the CPUs the
// process may use; 1 inside a parallel region, where every CPU already has its thread.
int loop_threads();

// The number of the calling thread in its parallel region: 0 .. loop_threads() - 1 (0 outside one).
int loop_thread_number();

// A thread count set in the environment: the leading positive integer of text ("4" and "4,2"
// give 4); 0 when text is null, blank or not a positive integer (the setting is then ignored,
// as the OpenMP and OpenBLAS runtimes ignore it).
int thread_count_setting(const char* text);

// The thread counts of a process that may use `cpus` CPUs, with OMP_NUM_THREADS and
// OPENBLAS_NUM_THREADS as given (null when unset):
//   loops = OMP_NUM_THREADS, else cpus;
//   blas  = OPENBLAS_NUM_THREADS, else OMP_NUM_THREADS, else cpus (OpenBLAS's own order);
// each at most cpus.
ThreadCounts plan_thread_counts(int cpus, const char* omp_num_threads, const char* openblas_num_threads);

// The same for this process (the CPUs it may use and its environment).
ThreadCounts thread_counts();

// Starts the program anew (the same executable, arguments and process) with
// OMP_WAIT_POLICY=PASSIVE when the environment sets no wait policy; returns only when it does
// set one, or when the program cannot be started anew. The OpenMP runtime reads its wait policy
// once, when it is loaded: by default the threads of a parallel loop spin at every end of a loop
// and while the program does other work, which takes the CPUs from every other program (four
// set-ups side by side took three times the time of the same four one after another). Passive
// threads sleep instead, and cost nothing here: a loop's rows take far longer than a wake-up.
void use_passive_parallel_waits(char** argv);

}  // namespace kelvo::services
