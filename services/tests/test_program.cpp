// The programs as they run: listing and banner, backups over a second run, exit status and
// the line on stderr when the listing cannot be opened.
#include <gtest/gtest.h>

#include <algorithm>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/tests/scratch_root.hpp"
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
    dir_ = kelvo::fio::test_support::work_root() / testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "install");
    fs::create_directories(dir_ / "profile");
  }
  // Runs the program in the test's folder (or in `in`) with a fixed command line of the test's
  // own, with the environment settings `env` ("NAME=value ...").
  Outcome run(const std::string& program, const std::string& args, const fs::path& in = {},
              const std::string& env = "") {
    const fs::path where = in.empty() ? dir_ : in;
    const std::string cmd = "cd '" + where.string() + "' && " + env + " KELVO_INSTALL='" + (dir_ / "install").string() +
                            "' KELVO_PROFILE_DIR='" + (dir_ / "profile").string() + "' '" + program + "' " + args +
                            " > out.txt 2> err.txt";
    const int rc = std::system(cmd.c_str());
    return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, text(where / "err.txt")};
  }
  static std::string text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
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
  // the terminal gets the listing's error line too
  EXPECT_EQ(r.err, "kelvo_solve: the run failed (exit status 1); see case1.LIS\n"
                   "  ERROR: The input file case1.inp does not exist!!!\n");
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

// A program that cannot do its job (yet, or without its input) writes its banner and its
// line, then ends as a failed run: a script that chains the programs must not read success
// from it.
TEST_F(Programs, ProgramsNotYetAvailableEndWithStatusOne) {
  struct Case {
    const char* program;
    const char* listing;  // for /INPUT=run (the snapshot program has a fixed name)
    const char* banner;
    const char* line;     // the start of the listing's error line
    const char* more;     // the line below it that names the file and the reason, or none
  };
  const Case cases[] = {
      {KELVO_FOURIER_PROGRAM, "run.LIS", "K E L V O _ F O U R I E R", "ERROR: The input file run.inp does not exist!!!",
       nullptr},
      {KELVO_SNAPSHOTS_PROGRAM, "Kelvo_snapshots.lis", "K E L V O _ S N A P S H O T S",
       "ERROR: The input file run.inp does not exist!!!", nullptr},
      {KELVO_STRU_PROGRAM, "run.LIS", "K E L V O _ S T R U", " ERROR: Unable to open rundata file",
       "        run.inp (the key /INPUT=run): No such file or directory"},
  };
  auto stripped = [](std::string l) {
    l.erase(0, l.find_first_not_of(' '));
    l.erase(l.find_last_not_of(' ') + 1);
    return l;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    fs::remove(dir_ / c.listing);
    const Outcome r = run(c.program, "/INPUT=run");
    EXPECT_EQ(r.status, 1);
    const auto listing = lines(dir_ / c.listing);
    ASSERT_GT(listing.size(), 20u);
    EXPECT_NE(listing[17].find(c.banner), std::string::npos) << listing[17];
    const std::string& error = listing[listing.size() - (c.more != nullptr ? 2 : 1)];
    EXPECT_EQ(error.rfind(c.line, 0), 0u) << error;
    if (c.more != nullptr) {
      EXPECT_EQ(listing.back(), c.more);
    }
    // stderr: the failure and the listing's error line with the line below it, as a script's
    // log shows it
    std::string program = fs::path(c.program).filename().string();
    std::string shown = "  " + stripped(error) + "\n";
    if (c.more != nullptr) shown += "    " + stripped(c.more) + "\n";
    EXPECT_EQ(r.err, program + ": the run failed (exit status 1); see " + c.listing + "\n" + shown);
  }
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

// The journals of the set-up and the thread counts: the assembly gives the same .jou1, .jou1a
// and .jou4 for any number of threads, and the factorisations (.jou2 of the equations, .jou3
// of the base flow) depend on the BLAS thread count alone, never on the OpenMP count.
TEST_F(Programs, SetupJournalsFollowOnlyTheirOwnThreadCount) {
  const fs::path example = fs::path(KELVO_SOURCE_DIR) / "examples" / "wigley" / "input";
  const fs::path model = dir_ / "model";
  fs::create_directories(model);
  for (const char* f : {"wigley.pln", "setup.inp", "defaults.inp"}) fs::copy_file(example / f, model / f);
  ASSERT_EQ(run(KELVO_MESH_PROGRAM, "/INPUT=defaults.inp /MODE=BATCH", model).status, 0);

  const char* journals[] = {"wigley.jou1", "wigley.jou1a", "wigley.jou2", "wigley.jou3", "wigley.jou4"};
  auto journals_of = [&](const std::string& env) {
    const fs::path d = dir_ / ("run" + std::to_string(std::hash<std::string>{}(env) % 100000));
    fs::remove_all(d);
    fs::create_directories(d);
    for (const char* f : {"wigley.tvg", "wigley.geo", "setup.inp"}) fs::copy_file(model / f, d / f);
    const Outcome r = run(KELVO_SETUP_PROGRAM, "/INPUT=setup", d, "env -u OMP_NUM_THREADS -u OPENBLAS_NUM_THREADS " + env);
    EXPECT_EQ(r.status, 0) << env << ": " << r.err;
    std::vector<std::string> bytes;
    for (const char* j : journals) bytes.push_back(text(d / j));
    return bytes;
  };
  struct Case {
    std::string env_a, env_b;
    bool same[5];  // .jou1 .jou1a .jou2 .jou3 .jou4
  };
  const Case cases[] = {
      // OpenBLAS unset: it follows OMP_NUM_THREADS, but the base flow's system is too small for
      // a second BLAS thread, so only the equations' factors may differ
      {"OMP_NUM_THREADS=1", "OMP_NUM_THREADS=6", {true, true, false, true, true}},
      // the BLAS count fixed: every journal the same
      {"OMP_NUM_THREADS=1 OPENBLAS_NUM_THREADS=2", "OMP_NUM_THREADS=6 OPENBLAS_NUM_THREADS=2",
       {true, true, true, true, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.env_a + " against " + c.env_b);
    const auto a = journals_of(c.env_a), b = journals_of(c.env_b);
    for (int j = 0; j < 5; ++j) {
      EXPECT_FALSE(a[j].empty()) << journals[j];
      if (c.same[j]) {
        EXPECT_TRUE(a[j] == b[j]) << journals[j] << " differs";
      }
    }
  }
}

// The set-up program's parallel loops wait passively unless the environment sets a policy: the
// program then starts itself anew with OMP_WAIT_POLICY=PASSIVE (with OMP_DISPLAY_ENV the OpenMP
// runtime shows on stderr, once per start, the policy it took). The command line reaches the
// started program unchanged: its listing is named by /INPUT.
TEST_F(Programs, SetupThreadsWaitPassivelyUnlessAPolicyIsSet) {
  struct Case {
    std::string env;
    int starts;
    const char* policy;  // as the runtime of the last start shows it
  };
  const Case cases[] = {
      {"env -u OMP_WAIT_POLICY", 2, "OMP_WAIT_POLICY = 'PASSIVE'"},
      {"OMP_WAIT_POLICY=ACTIVE", 1, "OMP_WAIT_POLICY = 'ACTIVE'"},
      {"OMP_WAIT_POLICY=passive", 1, "OMP_WAIT_POLICY = 'PASSIVE'"},
  };
  fs::create_directories(dir_ / "a b");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.env);
    fs::remove(dir_ / "a b" / "run.LIS");
    const Outcome r = run(KELVO_SETUP_PROGRAM, "'/INPUT=a b/run'", {}, c.env + " OMP_DISPLAY_ENV=TRUE");
    EXPECT_EQ(r.status, 1);  // there is no input file
    int starts = 0;
    for (std::size_t p = r.err.find("OPENMP DISPLAY ENVIRONMENT BEGIN"); p != std::string::npos;
         p = r.err.find("OPENMP DISPLAY ENVIRONMENT BEGIN", p + 1))
      ++starts;
    EXPECT_EQ(starts, c.starts) << r.err;
    const std::size_t last = r.err.rfind("OMP_WAIT_POLICY = ");
    ASSERT_NE(last, std::string::npos) << r.err;
    EXPECT_EQ(r.err.compare(last, std::strlen(c.policy), c.policy), 0) << r.err.substr(last, 40);
    EXPECT_TRUE(fs::exists(dir_ / "a b" / "run.LIS"));
  }
}
