#include <gtest/gtest.h>

#include "platform/stop.hpp"

namespace {
int hook_calls = 0;
int count_hook() {
  ++hook_calls;
  return 0;
}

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

// ---------------------------------------------------------------------------------------------
// Runs ended by an exception other than the stop, and output lost at the end of a run.
#include <filesystem>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/fio.hpp"
#include "platform/tests/scratch_files.hpp"

namespace {
namespace fio = kelvo::fio;
using fio::test_support::slurp;
using fio::test_support::test_dir;

fio::OpenSpec replace_file(const std::filesystem::path& p) {
  fio::OpenSpec s;
  s.file = p.string();
  s.status = "REPLACE";
  return s;
}

// A clean-up of the kind a program sets up for files that only a complete run may leave: the
// watched unit is closed with status DELETE unless the run got through.
struct DeleteUnlessKept {
  int unit;
  bool kept = false;
  ~DeleteUnlessKept() {
    if (!kept && fio::unit_is_open(unit)) (void)fio::CLOSE(unit, "DELETE");
  }
};

struct Ending {
  const char* name;
  std::function<void()> end;   // how the body ends
  int exit_status;
  const char* message;         // on the listing and on stderr; "" none
  bool journal_stays;
};

TEST(RunEnd, ExceptionsEndTheRunLikeAStop) {
  const Ending endings[] = {
      {"complete run", [] {}, 0, "", true},
      {"stop", [] { kelvo::STOP_PROGRAM(0); }, 1, "", false},
      {"out of memory", [] { throw std::bad_alloc(); }, 1, "ERROR: Not enough memory (std::bad_alloc)", false},
      {"a size too large",
       [] {
         std::vector<double> v;
         v.resize(v.max_size() + 1);
       },
       1, "ERROR: Size beyond the largest possible (vector::_M_default_append)", false},
      {"another failure", [] { throw std::runtime_error("table 7 is broken"); }, 1,
       "ERROR: Run ended by an unexpected failure: table 7 is broken", false},
  };
  for (const Ending& e : endings) {
    SCOPED_TRACE(e.name);
    const auto dir = test_dir();
    testing::internal::CaptureStderr();
    const int status = kelvo::run_to_exit_status([&] {
      ASSERT_EQ(fio::OPEN(6, replace_file(dir / "run.LIS")), 0);
      ASSERT_EQ(fio::OPEN(21, replace_file(dir / "result.dat")), 0);
      ASSERT_EQ(fio::OPEN(22, replace_file(dir / "run.jou")), 0);
      ASSERT_EQ(fio::write_line(6, "listing line"), 0);
      ASSERT_EQ(fio::write_line(21, "result line"), 0);  // buffered: written at the end
      ASSERT_EQ(fio::write_line(22, "journal line"), 0);
      DeleteUnlessKept guard{22};
      e.end();
      guard.kept = true;
    });
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, e.exit_status);
    const std::string message = *e.message ? std::string(e.message) + "\n" : "";
    EXPECT_EQ(slurp(dir / "run.LIS"), "listing line\n" + message);
    EXPECT_EQ(err, message);
    EXPECT_EQ(slurp(dir / "result.dat"), "result line\n");
    EXPECT_EQ(std::filesystem::exists(dir / "run.jou"), e.journal_stays);
    EXPECT_FALSE(fio::unit_is_open(21));
  }
}

// The last buffer of a unit that cannot be written (a full disk) fails the run, named with
// the file and the reason on the listing and on stderr; a stop keeps its own status.
TEST(RunEnd, OutputLostAtTheEndFailsTheRun) {
  struct Case {
    const char* name;
    std::function<void()> end;
    int exit_status;
  };
  const Case cases[] = {
      {"complete run", [] {}, 1},
      {"normal end", [] { kelvo::END_PROGRAM(); }, 1},
      {"stop with status 0", [] { kelvo::STOP_PROGRAM(0); }, 1},
      {"stop with a status", [] { kelvo::STOP_PROGRAM(5); }, 5},
  };
  const std::string message =
      "ERROR: Output lost at the end of the run: Write error: No space left on device (file '/dev/full', line 1)\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto dir = test_dir();
    testing::internal::CaptureStderr();
    const int status = kelvo::run_to_exit_status([&] {
      ASSERT_EQ(fio::OPEN(6, replace_file(dir / "run.LIS")), 0);
      fio::OpenSpec full;
      full.file = "/dev/full";
      full.action = "WRITE";
      ASSERT_EQ(fio::OPEN(23, full), 0) << fio::last_iomsg();
      ASSERT_EQ(fio::write_line(23, "never reaches the disk"), 0);
      ASSERT_EQ(fio::write_line(6, "listing line"), 0);
      c.end();
    });
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, c.exit_status);
    EXPECT_EQ(slurp(dir / "run.LIS"), "listing line\n" + message);
    EXPECT_EQ(err, message);
  }
  // The listing itself on a full disk: stderr alone says so.
  testing::internal::CaptureStderr();
  const int status = kelvo::run_to_exit_status([] {
    fio::OpenSpec full;
    full.file = "/dev/full";
    full.action = "WRITE";
    ASSERT_EQ(fio::OPEN(6, full), 0);
    ASSERT_EQ(fio::write_line(6, "listing line"), 0);
  });
  EXPECT_EQ(status, 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), message);
  // Nothing lost: nothing said.
  testing::internal::CaptureStderr();
  EXPECT_EQ(kelvo::run_to_exit_status([] { ASSERT_EQ(fio::write_line(0, "a line"), 0); }), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "a line\n");
}
}  // namespace
