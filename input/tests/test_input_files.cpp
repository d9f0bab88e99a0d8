/*
 * Checks how input and journal files are opened: the order of refusals, waiting for a busy file,
 * and which journals make up a set. The fixture gives each test its own folder and a message file
 * on unit 40, and resets the global hooks through which tests replace the open and sleep calls.
 * Code that may stop the program goes through stop_status, which turns a stop into a number. The
 * end of such a run closes every unit, so units are opened and inspected inside the body, and the
 * message unit is opened again afterwards.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "input/input_files.hpp"
#include "platform/stop.hpp"
#include "platform/tests/scratch_root.hpp"

namespace {
namespace fs = std::filesystem;
using kelvo::input::input_files;
using kelvo::services::open_input;
namespace fio = kelvo::fio;

// The message unit; it must differ from the unit numbers the tests open.
constexpr int kMsg = 40;

class InputFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = kelvo::fio::test_support::work_root() / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    old_ = fs::current_path();
    fs::current_path(dir_);
    // Tests put their own functions and bounds into these globals, so both go back to their
    // initial state before each test.
    input_files = {};
    open_input = {};
    open_messages();
  }
  // The end of every run closes all units: the message unit is opened again for the next.
  static void open_messages() {
    fio::OpenSpec m;
    m.file = "msg.txt";
    // OLD needs an existing file and NEW a missing one, so the status follows from what is there.
    // Appending keeps earlier messages, and messages() therefore returns the text of all runs of
    // the test so far.
    m.status = fio::INQUIRE_FILE("msg.txt").exists ? "OLD" : "NEW";
    m.position = "APPEND";
    ASSERT_EQ(fio::OPEN(kMsg, m), 0);
  }
  void TearDown() override {
    // Close the units while the folder is still current, before going back to the old one.
    fio::close_all_units();
    fs::current_path(old_);
  }
  // Reads the file through a second stream, so the unit's buffer must be flushed first or the
  // latest text would be absent.
  std::string messages() {
    (void)fio::FLUSH(kMsg);
    std::ifstream f(dir_ / "msg.txt");
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  static void touch(const std::string& name) { std::ofstream(name) << "x\n"; }
  // Runs body; returns the stop status, or -1 when body returned.
  static int stop_status(const std::function<void()>& body) {
    bool returned = false;
    const int s = kelvo::run_until_stop([&] {
      body();
      returned = true;
    });
    open_messages();
    return returned ? -1 : s;
  }
  fs::path dir_, old_;
};

TEST_F(InputFiles, RefusalsComeInTheirOrder) {
  touch("here.dat");
  fio::OpenSpec other;
  other.file = "other.dat";
  other.status = "REPLACE";
  struct Case {
    const char* file;
    const char* form;
    int unit;
    const char* expected;
  };
  // The first case has all three faults, the second two, the third one, so each message shows
  // which check comes first: existence, then form, then unit. The mixed-case Formatted is refused,
  // while all lower or all upper case is accepted.
  const Case cases[] = {
      {"missing.dat", "Formatted", 51, "The following input file does not exist!!!\nmissing.dat\n"},
      {"here.dat", "Formatted", 51, "Error detected in OPEN_INPUT_FILES:\nform = Formatted\n"},
      {"here.dat", "formatted", 51, "Busy unit number. luopn = "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(stop_status([&] {
                // Opened anew for each case to make unit 51 busy, because the end of the previous
                // run closed it.
                ASSERT_EQ(fio::OPEN(51, other), 0);
                kelvo::input::OPEN_INPUT_FILES(kMsg, c.unit, c.file, c.form);
              }),
              0)
        << c.expected;
    EXPECT_NE(messages().find(c.expected), std::string::npos) << messages();
  }
}

TEST_F(InputFiles, OpensReadOnlyWithoutOutput) {
  touch("here.dat");
  std::string line;
  EXPECT_EQ(stop_status([&] {
              // The blanks after the name must be ignored, as fixed-length text items carry them.
              kelvo::input::OPEN_INPUT_FILES(kMsg, 52, "here.dat   ", "FORMATTED");
              EXPECT_EQ(fio::INQUIRE_UNIT(52).action, "READ");
              EXPECT_EQ(fio::read_line(52, line), 0);
            }),
            -1);
  EXPECT_EQ(line, "x");
  EXPECT_EQ(messages(), "");
}

TEST_F(InputFiles, WaitsForABusyFileAndWarnsOnce) {
  touch("held.dat");
  int failures = 3, sleeps = 0;
  open_input.open = [&](int u, const fio::OpenSpec& s) {
    // Fails for the counts 3, 2 and 1, then really opens the file on the fourth try, which gives
    // three waits of 10 seconds without any real delay.
    return failures-- > 0 ? fio::ERR_READ_ONLY_FILE : fio::OPEN(u, s);
  };
  open_input.sleep = [&](int seconds) {
    EXPECT_EQ(seconds, 10);
    ++sleeps;
  };
  EXPECT_EQ(stop_status([] { kelvo::input::OPEN_INPUT_FILES(kMsg, 53, "held.dat", "formatted"); }), -1);
  EXPECT_EQ(sleeps, 3);
  // The whole text is compared, so a warning repeated at each of the three waits would fail.
  EXPECT_EQ(messages(),
            "Warning detected in OPEN_INPUT_FILES:\nInput file: held.dat\n"
            "is opened by another application. We have to wait...\nInput file ready: held.dat\n");
}

TEST_F(InputFiles, AFileThatCannotBeReadIsAnErrorAtOnce) {
  touch("locked.dat");
  int sleeps = 0;
  // Denied access is a different code from the one for a busy file and must end the run without a
  // single wait.
  open_input.open = [](int, const fio::OpenSpec&) { return fio::ERR_ACCESS_DENIED; };
  open_input.sleep = [&](int) { ++sleeps; };
  EXPECT_EQ(stop_status([] { kelvo::input::OPEN_INPUT_FILES(kMsg, 54, "locked.dat", "formatted"); }), 0);
  EXPECT_EQ(sleeps, 0);
  EXPECT_NE(messages().find("Not able to open input file: locked.dat"), std::string::npos) << messages();
}

TEST_F(InputFiles, BusyForeverEndsAfterTheBound) {
  touch("held.dat");
  int sleeps = 0;
  // With a bound of 4 and an open that never succeeds, there are four waits and then a stop with
  // status 0.
  open_input.max_wait_attempts = 4;
  open_input.open = [](int, const fio::OpenSpec&) { return fio::ERR_READ_ONLY_FILE; };
  open_input.sleep = [&](int) { ++sleeps; };
  EXPECT_EQ(stop_status([] { kelvo::input::OPEN_INPUT_FILES(kMsg, 55, "held.dat", "formatted"); }), 0);
  EXPECT_EQ(sleeps, 4);
}

TEST_F(InputFiles, JournalSets) {
  for (const char* e : {".jou1", ".jou1a", ".jou2", ".jou3", ".jou4"}) touch(std::string("run") + e);
  const int units[5] = {61, 62, 63, 64, 65};
  // Starts at a value the call does not return here, so the zero below proves that it was set.
  int ierr = 7;
  // With the flag at 0 the set ends at .jou2 on unit 63; with 1 it runs on to .jou4 on unit 65.
  // The names are built for the whole set either way, with the blanks after the prefix removed.
  kelvo::input::OPEN_JOU_FILES(kMsg, units, "run  ", 0, "old", ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_TRUE(fio::unit_is_open(63));
  EXPECT_FALSE(fio::unit_is_open(64));
  EXPECT_EQ(input_files.jou_names[4], "run.jou4");
  for (int u : units) (void)fio::CLOSE(u);
  kelvo::input::OPEN_JOU_FILES(kMsg, units, "run", 1, "OLD", ierr);
  EXPECT_TRUE(fio::unit_is_open(65));
  for (int u : units) (void)fio::CLOSE(u);

  // a status other than old: the first failure stops the set with -1
  kelvo::input::OPEN_JOU_FILES(kMsg, units, "run", 1, "NEW", ierr);
  EXPECT_EQ(ierr, -1);
  EXPECT_FALSE(fio::unit_is_open(61));

  int ioff = 5;
  // Neither xoffbody.lis nor run.jouxoff exists yet, so there is no set to open, and that is not
  // an error.
  kelvo::input::OPEN_JOU_FILES_OFF(kMsg, units, "run", "old", ierr, ioff);
  EXPECT_EQ(ioff, 0);
  EXPECT_EQ(ierr, 0);
  touch("xoffbody.lis");
  EXPECT_EQ(stop_status([&] { kelvo::input::OPEN_JOU_FILES_OFF(kMsg, units, "run", "old", ierr, ioff); }), 0);
  // The signal is stored before the journals are opened, so it reads 1 even though the missing
  // run.jou1off then stops the run.
  EXPECT_EQ(ioff, 1);
  EXPECT_NE(messages().find("does not exist!!!\nrun.jou1off\n"), std::string::npos) << messages();

  // Names are held to 200 characters: 198 of prefix leave room for two, so .jou1a is cut to .j.
  const std::string long_prefix(198, 'p');
  kelvo::input::OPEN_JOU_FILES(kMsg, units, long_prefix, 0, "REPLACE", ierr);
  EXPECT_EQ(input_files.jou_names[1], long_prefix + ".j");
}
TEST_F(InputFiles, OffBodySetIsSignalledByEitherFile) {
  // which of the two files exist; whether the set is then taken (and, with all five journals
  // present and status old, opened)
  struct Case {
    const char* name;
    bool listing, journal;  // "xoffbody.lis", "<prefix>.jouxoff"
    int ioff;
  };
  const Case cases[] = {{"neither", false, false, 0},
                        {"listing only", true, false, 1},
                        {"journal only", false, true, 1},
                        {"both", true, true, 1}};
  const int units[5] = {71, 72, 73, 74, 75};
  const char* ext[5] = {".jou1off", ".jou1aoff", ".jou2off", ".jou3off", ".jouxoff"};
  for (const Case& c : cases) {
    // Removes what the previous case left, as a leftover file would signal a set by itself.
    for (const char* e : ext) fs::remove(std::string("run") + e);
    fs::remove("xoffbody.lis");
    fs::remove("other.jouxoff");
    // Creates the first four journals only; .jouxoff is itself a signal and is added just where
    // the case asks for it.
    for (int k = 0; k < 4; ++k) touch(std::string("run") + ext[k]);
    touch("other.jouxoff");  // the journal of another prefix signals nothing
    if (c.listing) touch("xoffbody.lis");
    if (c.journal) touch("run.jouxoff");
    int ierr = 9, ioff = 9;
    bool opened[5] = {};
    const int status = stop_status([&] {
      kelvo::input::OPEN_JOU_FILES_OFF(kMsg, units, "run", "old", ierr, ioff);
      // Noted inside the body, because the units are closed by the time stop_status returns.
      for (int k = 0; k < 5; ++k) opened[k] = fio::unit_is_open(units[k]);
    });
    EXPECT_EQ(ioff, c.ioff) << c.name;
    // the listing alone signals a set whose .jouxoff is missing: the run ends naming it
    const bool missing = c.ioff == 1 && !c.journal;
    EXPECT_EQ(status, missing ? 0 : -1) << c.name;
    if (status == -1) {
      EXPECT_EQ(ierr, 0) << c.name;
      for (int k = 0; k < 5; ++k) EXPECT_EQ(opened[k], c.ioff == 1) << c.name << " " << ext[k];
    } else {
      EXPECT_NE(messages().find("does not exist!!!\nrun.jouxoff\n"), std::string::npos) << c.name << messages();
    }
    for (int u : units) (void)fio::CLOSE(u);
  }
}
}  // namespace
