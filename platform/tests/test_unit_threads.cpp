// Units and threads: worker threads write through with_unit_lock, one at a time, and checked
// builds stop a unit operation of a worker thread outside it.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/fio.hpp"
#include "platform/fio_unit.hpp"
#include "platform/tests/scratch_files.hpp"

namespace kelvo::fio {
namespace {

TEST(UnitThreads, WorkersWriteWholeLinesUnderTheLock) {
  const auto dir = test_support::test_dir();
  OpenSpec spec;
  spec.file = (dir / "listing.txt").string();
  spec.status = "REPLACE";
  ASSERT_EQ(OPEN(45, spec), 0) << last_iomsg();
  constexpr int kThreads = 4, kLines = 200;
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t) {
    workers.emplace_back([t] {
      for (int k = 0; k < kLines; ++k) {
        with_unit_lock([&] {
          Writer w(45, "(A,I2,A,I4)");
          w << "thread" << t << " line" << k;
          (void)w.finish();
          with_unit_lock([] {});  // the lock may be taken again inside
        });
      }
    });
  }
  for (auto& w : workers) w.join();
  ASSERT_EQ(CLOSE(45), 0);
  const std::string text = test_support::slurp(dir / "listing.txt");
  std::set<std::string> lines;
  std::size_t p = 0, count = 0;
  for (std::size_t e; (e = text.find('\n', p)) != std::string::npos; p = e + 1, ++count) lines.insert(text.substr(p, e - p));
  EXPECT_EQ(count, static_cast<std::size_t>(kThreads * kLines));
  for (int t = 0; t < kThreads; ++t)
    for (int k = 0; k < kLines; ++k) {
      const std::string want = fstr("(A,I2,A,I4)", "thread", t, " line", k);
      EXPECT_EQ(lines.count(want), 1u) << want;
    }
}

// The check of debug builds, switched on here in any build.
TEST(UnitThreadsDeathTest, WorkerOutsideTheLockIsStopped) {
  EXPECT_DEATH(
      {
        detail::set_unit_thread_check(true);
        std::thread worker([] { (void)write_line(6, "from a worker"); });
        worker.join();
      },
      "unit operation of the I/O runtime ran on a worker thread outside with_unit_lock");
  // Inside the lock, and on the owner thread, the same operations pass the check.
  detail::set_unit_thread_check(true);
  std::thread worker([] { with_unit_lock([] { EXPECT_EQ(write_line(0, "from a worker, locked"), 0); }); });
  worker.join();
  EXPECT_EQ(write_line(0, "from the owner"), 0);
#ifdef NDEBUG
  detail::set_unit_thread_check(false);
#endif
}

}  // namespace
}  // namespace kelvo::fio
