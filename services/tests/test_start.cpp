// Program start and stop in the process: identification texts, the listing named by OUTNAME,
// the input file named by INPNAME.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "platform/tests/scratch_root.hpp"
#include "services/config.hpp"
#include "services/program.hpp"
#include "services/stores.hpp"
#include "services/text.hpp"

namespace ks = kelvo::services;
namespace fio = kelvo::fio;
namespace fs = std::filesystem;

namespace {
constexpr int LIS = 47, INP = 48;

// Runs a test in a directory of its own, named after the test and made the current one, so that
// relative names such as in.txt or install/etc end up there. What the program keeps between calls
// lives in globals, so SetUp empties them and prepares what PROGRAM_START works with: the units,
// the batch state and the texts.
class Start : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = kelvo::fio::test_support::work_root() / testing::UnitTest::GetInstance()->current_test_info()->name();
    // Leftovers of an earlier run would spoil the checks on which files exist, such as the absence
    // of mine.lis.bak.
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "install");
    setenv("KELVO_INSTALL", (dir_ / "install").c_str(), 1);
    setenv("KELVO_PROFILE_DIR", (dir_ / "install").c_str(), 1);
    old_ = fs::current_path();
    fs::current_path(dir_);
    // The reset has to come before the lines below: batch_state is part of program_stores and
    // would be wiped again.
    ks::program_stores = {};
    ks::config_table = {};
    ks::installation_cache = {};
    // Option 1 stores the two units, option 2 hands them back through the same parameters, hence
    // variables instead of the constants.
    int in = INP, lis = LIS;
    ks::STD_UNITS(1, in, lis);
    ks::program_stores.batch_state = 1;
    ks::PROGRAM_IDENT("kelvo_solve", texts_);
  }
  void TearDown() override {
    // A test may end with its listing still open, and the next one uses the same unit numbers.
    fio::close_all_units();
    fs::current_path(old_);
  }
  // A file that is missing gives an empty vector, so a check on the size catches that too.
  static std::vector<std::string> lines(const fs::path& p) {
    std::ifstream in(p);
    std::vector<std::string> v;
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
  }
  int start() {
    int status = 0;
    ks::PROGRAM_START(texts_, "SHORT", status);
    return status;
  }
  fs::path dir_, old_;
  ks::ProgramTexts texts_;
};
}  // namespace

// The fields have fixed widths, filled up with blanks: KELVO_SNAPSHOTS has 15 characters in a
// field of 20, so 5 blanks follow. The mesh program shows that the id is not just the program name
// in upper case.
TEST(ProgramIdent, TextsOfEveryProgram) {
  struct C {
    const char* program;
    const char* id;
    std::size_t id_len;
    const char* title;
  };
  const C cases[] = {
      {"kelvo_solve", "KELVO_SOLVE", 11, "Wave loading on ships"},
      {"kelvo_setup", "KELVO_SETUP", 11, "Setup matrices for Kelvo_Solve"},
      {"kelvo_stru", "KELVO_STRU", 10, "Kelvo Load InterPolation"},
      {"kelvo_fourier", "KELVO_FOURIER", 13, "Transform from time domain to frequency domain"},
      {"kelvo_snapshots", "KELVO_SNAPSHOTS", 20, "Pick snapshots from the time series"},
      {"kelvo_mesh", "BENTRA_MESH", 11, "Mesh generation for Bentra"},
  };
  for (const auto& c : cases) {
    ks::ProgramTexts t;
    ks::PROGRAM_IDENT(c.program, t);
    EXPECT_EQ(t.id, ks::fit(c.id, c.id_len)) << c.program;
    EXPECT_EQ(t.title, ks::fit(c.title, 100)) << c.program;
    EXPECT_EQ(t.version, "1.0-01    ");
    EXPECT_EQ(t.update, std::string(10, ' '));
    EXPECT_EQ(t.notes, std::string(100, ' '));
    EXPECT_EQ(t.release, "05-OCT-2020");
  }
}

TEST_F(Start, BlankOutnameGivesTheMlgFileWithBackup) {
  std::ofstream("KELVO_SOLVE.MLG") << "earlier run\n";
  EXPECT_EQ(start(), -1);
  // GET fills the string to the length it already has, so it is sized to 20 beforehand.
  std::string id(20, ' ');
  ks::PROGRAM_ID_STORE("GET", id);
  EXPECT_EQ(id, ks::fit("KELVO_SOLVE", 20));
  ks::PROGRAM_STOP(texts_.id);
  EXPECT_FALSE(fio::unit_is_open(LIS));
  EXPECT_EQ(lines("KELVO_SOLVE.MLG.bak"), std::vector<std::string>{"earlier run"});
  const auto lis = lines("KELVO_SOLVE.MLG");
  // One banner is 34 lines. The stop adds none, as two starts without a stop give 68 in the next
  // test.
  EXPECT_EQ(lis.size(), 34u);
  EXPECT_NE(lis.at(17).find("K E L V O _ S O L V E"), std::string::npos);
}

TEST_F(Start, NoopenAndAnAlreadyOpenListingAreNotOpened) {
  fio::OpenSpec spec;
  spec.file = "mine.lis";
  spec.status = "REPLACE";
  ASSERT_EQ(fio::OPEN(LIS, spec), 0);
  ks::put_key("OUTNAME", "NOOPEN");
  EXPECT_EQ(start(), -1);  // the banner goes to the listing unit as it is
  ks::put_key("OUTNAME", "mine.lis");
  fs::create_directories("install/etc");  // a second start reads the configuration again
  std::ofstream("install/etc/q80cnfg") << "  LETTER-CASE UPPER\n";
  EXPECT_EQ(start(), -1);  // already open: no backup, no second file
  EXPECT_TRUE(ks::LETTER_CASE());
  // Closed before the lines are counted, so that what was written is in the file.
  ASSERT_EQ(fio::CLOSE(LIS), 0);
  EXPECT_FALSE(fs::exists("mine.lis.bak"));
  EXPECT_FALSE(fs::exists("NOOPEN"));
  EXPECT_EQ(lines("mine.lis").size(), 68u);  // two banners
}

TEST_F(Start, InputFileNamedByInpname) {
  std::ofstream("in.txt") << "first record\n";
  ks::put_key("OUTNAME", "run.LIS");
  ks::put_key("INPNAME", "in.txt");
  EXPECT_EQ(start(), -1);
  std::string rec;
  ASSERT_EQ(fio::read_line(INP, rec), 0);
  EXPECT_EQ(rec, "first record");
  ks::put_key("INPFILE", "in.txt");
  ks::PROGRAM_STOP(texts_.id);
  EXPECT_FALSE(fio::unit_is_open(INP));

  ks::put_key("INPNAME", "missing.txt");
  testing::internal::CaptureStderr();
  // The failed opening does not return to start(): it stops the program, and run_until_stop turns
  // that stop into the value 1.
  EXPECT_EQ(kelvo::run_until_stop([this] { (void)start(); }), 1);
  const std::string err = testing::internal::GetCapturedStderr();
  // 25 is the length of the expected beginning, 14 for the words and their blanks and 11 for the
  // file name; what follows it is left open.
  EXPECT_EQ(err.substr(0, 25), "Error opening missing.txt") << err;
}
