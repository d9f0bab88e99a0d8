#include <gtest/gtest.h>

#include "platform/stop.hpp"

namespace {
int hook_calls = 0;
void count_hook() { ++hook_calls; }

TEST(StopProgram, UnwindsWithStatusAndRunsEndHooks) {
  kelvo::add_end_of_run_hook(count_hook);
  kelvo::add_end_of_run_hook(count_hook);  // registered once only
  hook_calls = 0;
  bool after_stop = false;
  const int status = kelvo::run_until_stop([&] {
    kelvo::STOP_PROGRAM(3);
    after_stop = true;
  });
  EXPECT_EQ(status, 3);
  EXPECT_FALSE(after_stop);
  EXPECT_EQ(hook_calls, 1);
  EXPECT_EQ(kelvo::run_until_stop([] {}), 0);
  EXPECT_EQ(hook_calls, 2);
}
}  // namespace

namespace {
TEST(StopProgram, ExitStatusOfARun) {
  struct Case {
    const char* name;
    std::function<void()> body;
    int exit_status;
  };
  const Case cases[] = {
      {"returned", [] {}, 0},
      {"normal end", [] { kelvo::END_PROGRAM(); }, 0},
      {"stop with a status", [] { kelvo::STOP_PROGRAM(6); }, 6},
      {"stop with status 0 is a failure", [] { kelvo::STOP_PROGRAM(0); }, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(kelvo::run_to_exit_status(c.body), c.exit_status) << c.name;
  EXPECT_EQ(kelvo::run_until_stop([] { kelvo::STOP_PROGRAM(0); }), 0);
}
}  // namespace
