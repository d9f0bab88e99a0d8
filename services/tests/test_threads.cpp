// Thread counts: the CPUs of the affinity mask and the environment's limits, never more
// threads than CPUs.
#include <gtest/gtest.h>

#include <omp.h>
#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "services/threads.hpp"

namespace ks = kelvo::services;

TEST(ThreadCounts, SettingsReadAsTheRuntimesReadThem) {
  struct Case {
    const char* text;
    int count;
  };
  const Case cases[] = {
      {nullptr, 0}, {"", 0}, {"  ", 0}, {"4", 4}, {" 12 ", 12}, {"4,2", 4}, {"0", 0},
      {"-3", 0},    {"abc", 0}, {"4x", 0}, {"2.5", 0}, {"99999999999", 1 << 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(unset)");
    EXPECT_EQ(ks::thread_count_setting(c.text), c.count);
  }
}

TEST(ThreadCounts, FollowTheCpusAndNeverExceedThem) {
  struct Case {
    int cpus;
    const char* omp;
    const char* openblas;
    int loops, blas;
  };
  const Case cases[] = {
      {15, nullptr, nullptr, 15, 15},  // all CPUs the process may use
      {4, nullptr, nullptr, 4, 4},     // a mask of 4 CPUs on a larger machine
      {15, "3", nullptr, 3, 3},        // OpenBLAS follows OMP_NUM_THREADS when its own is unset
      {15, nullptr, "2", 15, 2},
      {15, "3", "5", 3, 5},            // each pool its own limit
      {4, "64", nullptr, 4, 4},        // never more threads than CPUs
      {4, "2", "64", 2, 4},
      {8, "0", "junk", 8, 8},          // settings the runtimes ignore
      {0, nullptr, nullptr, 1, 1},     // at least one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cpus << " CPUs, OMP " << (c.omp ? c.omp : "-") << ", OPENBLAS "
                                    << (c.openblas ? c.openblas : "-"));
    const ks::ThreadCounts t = ks::plan_thread_counts(c.cpus, c.omp, c.openblas);
    EXPECT_EQ(t.cpus, c.cpus < 1 ? 1 : c.cpus);
    EXPECT_EQ(t.loops, c.loops);
    EXPECT_EQ(t.blas, c.blas);
  }
}

// The process's own counts come from its affinity mask and its environment.
TEST(ThreadCounts, ThisProcessFollowsItsMaskAndEnvironment) {
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof(all), &all), 0);
  const int cpus = CPU_COUNT(&all);
  EXPECT_EQ(ks::usable_cpus(), cpus);

  int first = 0;
  while (!CPU_ISSET(first, &all)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof(one), &one), 0);
  unsetenv("OMP_NUM_THREADS");
  setenv("OPENBLAS_NUM_THREADS", "8", 1);
  const ks::ThreadCounts pinned = ks::thread_counts();
  ASSERT_EQ(sched_setaffinity(0, sizeof(all), &all), 0);
  EXPECT_EQ(pinned.cpus, 1);
  EXPECT_EQ(pinned.loops, 1);
  EXPECT_EQ(pinned.blas, 1);

  setenv("OMP_NUM_THREADS", "1", 1);
  unsetenv("OPENBLAS_NUM_THREADS");
  const ks::ThreadCounts limited = ks::thread_counts();
  unsetenv("OMP_NUM_THREADS");
  EXPECT_EQ(limited.cpus, cpus);
  EXPECT_EQ(limited.loops, 1);
  EXPECT_EQ(limited.blas, 1);
}


// A program's own loop takes the OpenMP count, but never more threads than the CPUs of the
// mask, and a loop inside a parallel region runs on its one thread.
TEST(ThreadCounts, LoopThreadsStayWithinTheMaskAndAreOneInsideARegion) {
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof(all), &all), 0);
  int first = 0;
  while (!CPU_ISSET(first, &all)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  omp_set_num_threads(4);
  ASSERT_EQ(sched_setaffinity(0, sizeof(one), &one), 0);
  const int pinned = ks::loop_threads();
  ASSERT_EQ(sched_setaffinity(0, sizeof(all), &all), 0);
  EXPECT_EQ(pinned, 1);
  EXPECT_EQ(ks::loop_threads(), std::min(4, CPU_COUNT(&all)));
  EXPECT_EQ(ks::loop_thread_number(), 0);
  int inside = -1, numbers_in_range = 1;
#pragma omp parallel num_threads(2)
  {
#pragma omp single
    inside = ks::loop_threads();
    const int k = ks::loop_thread_number();
    if (k < 0 || k >= omp_get_num_threads()) {
#pragma omp atomic write
      numbers_in_range = 0;
    }
  }
  EXPECT_EQ(inside, 1);
  EXPECT_EQ(numbers_in_range, 1);
}
