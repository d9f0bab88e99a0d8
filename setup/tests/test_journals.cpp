// The guard that removes the journals of an incomplete run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "setup/journals.hpp"
#include "setup/tests/setup_fixture.hpp"

namespace kelvo::setup::test {
namespace {

int open(int unit, const std::string& file) {
  fio::OpenSpec spec;
  spec.file = file;
  spec.status = "NEW";
  spec.form = "UNFORMATTED";
  return fio::OPEN(unit, spec);
}

using Journals = SetupRun;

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
    ASSERT_EQ(open(11, "run.jou1"), 0);
    ASSERT_EQ(open(12, "run.jou2"), 0);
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
    ASSERT_EQ(open(11, "run.jou1"), 0);
    (void)write_real_record(11, std::vector<float>(4, 1.0f));
    ASSERT_EQ(fio::CLOSE(11), 0);
    guard.keep();
  });
  EXPECT_EQ(done, 0);
  EXPECT_TRUE(fs::exists("run.jou1"));
}

// A staged journal lives under its temporary name until commit() gives it the final name
// (replacing an older file); a stopped run removes it, and a rename that fails is reported
// with both names and the system's reason.
TEST_F(Journals, StagedJournalsGetTheirFinalNamesOnlyOnCommit) {
  std::ofstream("run.jou1") << "older";
  {
    JournalGuard guard;
    const std::string temp = guard.stage("run.jou1");
    EXPECT_EQ(temp, "run.jou1.part");
    std::ofstream(temp) << "new";
    std::string message;
    ASSERT_EQ(guard.commit(message), 0) << message;
  }
  EXPECT_EQ(read_text("run.jou1"), "new");
  EXPECT_FALSE(fs::exists("run.jou1.part"));
  EXPECT_EQ(final_journal_name("run.jou1.part"), "run.jou1");
  EXPECT_EQ(final_journal_name("run.jou1"), "run.jou1");

  const int status = run_until_stop([&] {
    JournalGuard guard;
    std::ofstream(guard.stage("run.jou2")) << "cut short";
    STOP_PROGRAM(1);
  });
  EXPECT_EQ(status, 1);
  EXPECT_FALSE(fs::exists("run.jou2.part"));
  EXPECT_FALSE(fs::exists("run.jou2"));

  fs::create_directories("run.jou3/inside");  // a final name that cannot be replaced
  {
    JournalGuard guard;
    std::ofstream(guard.stage("run.jou3")) << "new";
    std::string message;
    EXPECT_NE(guard.commit(message), 0);
    EXPECT_NE(message.find("run.jou3.part"), std::string::npos) << message;
    EXPECT_NE(message.find("run.jou3"), std::string::npos) << message;
  }
  EXPECT_FALSE(fs::exists("run.jou3.part"));
  EXPECT_TRUE(fs::is_directory("run.jou3/inside"));
}

}  // namespace
}  // namespace kelvo::setup::test
