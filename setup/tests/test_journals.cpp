// The guard that removes the journals of an incomplete run.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>

#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "setup/journals.hpp"

namespace kelvo::setup {
namespace {

namespace fs = std::filesystem;

class Journals : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    old_ = fs::current_path();
    dir_ = old_ / (std::string(info->test_suite_name()) + "." + info->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::current_path(dir_);
  }
  void TearDown() override {
    fio::close_all_units();
    fs::current_path(old_);
  }
  static int open(int unit, const std::string& file, const std::string& status) {
    fio::OpenSpec spec;
    spec.file = file;
    spec.status = status;
    spec.form = "UNFORMATTED";
    return fio::OPEN(unit, spec);
  }
  fs::path dir_, old_;
};

// The guard removes what a stopped run opened for writing and what it names, keeps files it
// was not given, and keeps everything once the run completed.
TEST_F(Journals, GuardRemovesTheJournalsOfAStoppedRun) {
  std::ofstream("older.jou2") << "kept";
  std::ofstream("run.jou05") << "filter";
  const int status = run_until_stop([&] {
    JournalGuard guard;
    guard.watch_unit(11);
    guard.watch_unit(12);
    guard.watch_unit(13);  // never opened
    ASSERT_EQ(open(11, "run.jou1", "NEW"), 0);
    ASSERT_EQ(open(12, "run.jou2", "NEW"), 0);
    (void)write_real_record(11, std::vector<float>(4, 1.0f));
    guard.watch_file("run.jou05");
    STOP_PROGRAM(1);
  });
  EXPECT_EQ(status, 1);
  EXPECT_FALSE(fs::exists("run.jou1"));
  EXPECT_FALSE(fs::exists("run.jou2"));
  EXPECT_FALSE(fs::exists("run.jou05"));
  EXPECT_TRUE(fs::exists("older.jou2"));

  const int done = run_until_stop([&] {
    JournalGuard guard;
    guard.watch_unit(11);
    ASSERT_EQ(open(11, "run.jou1", "NEW"), 0);
    (void)write_real_record(11, std::vector<float>(4, 1.0f));
    ASSERT_EQ(fio::CLOSE(11), 0);
    guard.keep();
  });
  EXPECT_EQ(done, 0);
  EXPECT_TRUE(fs::exists("run.jou1"));
}

}  // namespace
}  // namespace kelvo::setup
