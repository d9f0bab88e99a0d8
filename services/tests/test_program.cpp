// The programs as they run: listing and banner, backups over a second run, exit status and
// the line on stderr when the listing cannot be opened.
#include <gtest/gtest.h>

#include <algorithm>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "services/program.hpp"

namespace fs = std::filesystem;

namespace {
struct Outcome {
  int status;
  std::string err;
};

class Programs : public testing::Test {
 protected:
  void SetUp() override {
    const char* w = std::getenv("KELVO_TEST_WORKDIR");
    dir_ = fs::path(w ? w : ".") / testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "install");
    fs::create_directories(dir_ / "profile");
  }
  // Runs the program in the test's folder with a fixed command line of the test's own.
  Outcome run(const std::string& program, const std::string& args) {
    const std::string cmd = "cd '" + dir_.string() + "' && KELVO_INSTALL='" + (dir_ / "install").string() +
                            "' KELVO_PROFILE_DIR='" + (dir_ / "profile").string() + "' '" + program + "' " + args +
                            " > out.txt 2> err.txt";
    const int rc = std::system(cmd.c_str());
    return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, text(dir_ / "err.txt")};
  }
  static std::string text(const fs::path& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static std::vector<std::string> lines(const fs::path& p) {
    std::ifstream in(p);
    std::vector<std::string> v;
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
  }
  fs::path dir_;
};
}  // namespace

TEST_F(Programs, ListingWithBannerAndBackupAfterASecondRun) {
  // Without an input file the solver stops right after the banner (a failed run).
  Outcome r = run(KELVO_SOLVE_PROGRAM, "/INPUT=case1");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "");
  const auto first = lines(dir_ / "case1.LIS");
  ASSERT_GT(first.size(), 34u);
  EXPECT_EQ(first[17], std::string(24, ' ') + "*   K E L V O _ S O L V E      *");
  EXPECT_EQ(first[34], "ERROR: The input file case1.inp does not exist!!!");
  EXPECT_FALSE(fs::exists(dir_ / "case1.LIS.bak"));

  std::ofstream(dir_ / "case1.LIS", std::ios::app) << "marker of the first run\n";
  r = run(KELVO_SOLVE_PROGRAM, "/INPUT=case1");
  EXPECT_EQ(r.status, 1);
  const auto backup = lines(dir_ / "case1.LIS.bak");
  ASSERT_FALSE(backup.empty());
  EXPECT_EQ(backup.back(), "marker of the first run");
  EXPECT_EQ(lines(dir_ / "case1.LIS").size(), first.size());
}

TEST_F(Programs, ListingNamesPerProgram) {
  fs::create_directories(dir_ / "sub dir");
  EXPECT_EQ(run(KELVO_SOLVE_PROGRAM, "'/INPUT=sub dir/run'").status, 1);  // no input file
  EXPECT_TRUE(fs::exists(dir_ / "sub dir" / "run.LIS"));
  EXPECT_EQ(run(KELVO_SOLVE_PROGRAM, "").status, 1);
  EXPECT_TRUE(fs::exists(dir_ / "solve.LIS"));
  // the mesh generator finds no defaults file: a failed run, but its listing has the banner
  EXPECT_EQ(run(KELVO_MESH_PROGRAM, "/INPUT=missing.inp /MODE=BATCH").status, 1);
  const auto mesh = lines(dir_ / "kelvo_mesh.lis");
  ASSERT_GT(mesh.size(), 20u);
  EXPECT_NE(mesh[17].find("B E N T R A _ M E S H"), std::string::npos);
  EXPECT_NE(mesh[19].find("Mesh generation for Bentra"), std::string::npos);
}

TEST_F(Programs, ListingThatCannotBeOpenedEndsWithStatusOne) {
  // Batch mode: one line naming the file and the reason.
  Outcome r = run(KELVO_SOLVE_PROGRAM, "/INPUT=no-such-dir/run -L");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.substr(0, 34), "Error opening no-such-dir/run.LIS ");
  EXPECT_NE(r.err.find("FILE NOT FOUND"), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
  // Otherwise the two message boxes, as text.
  r = run(KELVO_SOLVE_PROGRAM, "/INPUT=no-such-dir/run");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.substr(0, 41), "Error: Error opening no-such-dir/run.LIS\n");
  EXPECT_NE(r.err.find("Error:    602:FILE NOT FOUND\n"), std::string::npos) << r.err;

  // A backup that cannot be made.
  std::ofstream(dir_ / "held.LIS") << "old\n";
  fs::create_directories(dir_ / "held.LIS.bak" / "inside");
  r = run(KELVO_SOLVE_PROGRAM, "/INPUT=held -L");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.substr(0, 36), "RENAME FILE as .BAK FAILED: held.LIS") << r.err;
  EXPECT_EQ(text(dir_ / "held.LIS"), "old\n");
}
