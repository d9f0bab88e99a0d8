// Thread counts: the CPUs of the affinity mask (or of the OpenMP places the threads are bound
// to) and the environment's limits, never more threads than CPUs.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <omp.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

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

// A process of its own, whose OpenMP runtime binds its threads to places (OMP_PLACES,
// OMP_PROC_BIND): the runtime pins the first thread to one place before the program starts, so
// the counts must come from every place, not from the first thread's mask (which would run the
// program on one thread), also in a program started anew for passive waits (which inherits that
// thread's mask), unless the runtime puts every thread on the first thread's place. The probe
// prints its CPUs, both loop counts, the threads of a region and its wait policy.
TEST(ThreadCounts, BoundRuntimesCountTheCpusOfTheirPlaces) {
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof(all), &all), 0);
  const int cpus = CPU_COUNT(&all);
  if (cpus < 2) GTEST_SKIP() << "one CPU: nothing to bind apart";
  std::vector<int> ids;
  for (int c = 0; c < CPU_SETSIZE && static_cast<int>(ids.size()) < 2; ++c)
    if (CPU_ISSET(c, &all)) ids.push_back(c);
  const auto braced = [](const std::string& inside) { return std::string(1, '{').append(inside).append(1, '}'); };
  const std::string c0 = std::to_string(ids[0]), c1 = std::to_string(ids[1]);
  const std::string one = braced(c0), two = braced(c0).append(1, ',').append(braced(c1));
  const std::string pair = braced(std::string(c0).append(1, ',').append(c1));  // one place of two CPUs
  struct Case {
    std::vector<std::string> settings;
    int cpus, loops;
  };
  const std::string anew = "KELVO_START_PASSIVE=1";
  const Case cases[] = {
      {{"OMP_PLACES=cores", "OMP_PROC_BIND=close", "OMP_NUM_THREADS=2"}, cpus, 2},
      {{"OMP_PROC_BIND=true"}, cpus, cpus},  // the runtime's own places: every CPU
      {{"OMP_PLACES=threads", "OMP_PROC_BIND=spread", "OMP_NUM_THREADS=64"}, cpus, cpus},
      {{"OMP_PLACES=" + two}, 2, 2},  // places of two CPUs
      {{"OMP_PLACES=" + one, "OMP_NUM_THREADS=4"}, 1, 1},
      // every thread on the first thread's place: the CPUs of that place
      {{"OMP_PLACES=" + two, "OMP_PROC_BIND=primary", "OMP_NUM_THREADS=4"}, 1, 1},
      {{"OMP_PLACES=" + pair, "OMP_PROC_BIND=primary", "OMP_NUM_THREADS=4", anew}, 2, 2},
      // started anew with passive waits: the first thread's place must not become the program's
      {{"OMP_PLACES=cores", "OMP_PROC_BIND=close", "OMP_NUM_THREADS=2", anew}, cpus, 2},
      {{"OMP_PLACES=" + two, anew}, 2, 2},
      {{anew}, cpus, cpus},  // no binding: the mask as it is
  };
  const std::string probe = KELVO_THREADS_PROBE, out = "threads_probe.txt";
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& e : c.settings) shown += e + " ";
    SCOPED_TRACE(shown);
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
      if (std::strncmp(*e, "OMP_", 4) != 0 && std::strncmp(*e, "OPENBLAS_", 9) != 0 &&
          std::strncmp(*e, "KELVO_START", 11) != 0)
        env.emplace_back(*e);
    env.insert(env.end(), c.settings.begin(), c.settings.end());
    std::vector<char*> argv{const_cast<char*>(probe.c_str()), nullptr}, envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, probe.c_str(), &files, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&files);
    ASSERT_EQ(spawned, 0);
    int st = 0;
    ASSERT_EQ(waitpid(pid, &st, 0), pid);
    ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
    std::ifstream in(out);
    int got_cpus = 0, counted = 0, loops = 0, team = 0;
    std::string policy;
    ASSERT_TRUE(in >> got_cpus >> counted >> loops >> team >> policy);
    EXPECT_EQ(got_cpus, c.cpus);
    EXPECT_EQ(counted, c.loops);
    EXPECT_EQ(loops, c.loops);
    EXPECT_EQ(team, c.loops);
    const bool started_anew = std::find(c.settings.begin(), c.settings.end(), anew) != c.settings.end();
    EXPECT_EQ(policy, started_anew ? "PASSIVE" : "-");
  }
  std::remove(out.c_str());
}
