// The main routine: the run mode, the input-file name, the namelist, the plain list and the
// prompts, the time grid and its checks, and whole runs of the program.
#include <cstdlib>

#include "snapshots/tests/snap_fixture.hpp"

namespace kelvo::snapshots::test {
namespace {

// The helpers judge a run by what it left in the scratch directory. Tests expect stop to be -1
// when a run completes and zero or more when it was stopped.
class Main : public InScratchDir {
 protected:
  // The instants handed to the driver: the times of the WDRESREF records of outG1.KTF.
  static std::vector<double> instants() {
    // The result must be called outG1.KTF, so a test must either set PREFIX to 'out' or rename its
    // result before calling this. The order of the records is kept, which lets callers check
    // sorting as well as values.
    std::vector<double> t;
    for (const KtfRecord& r : named(ktf_records("outG1.KTF"), "WDRESREF")) t.push_back(r.words[6]);
    return t;
  }
  // A line counts when it begins with start, so text that varies after a fixed opening, such as a
  // number, does not matter.
  static std::size_t count_lines(const std::vector<std::string>& listing, const std::string& start) {
    std::size_t n = 0;
    for (const std::string& l : listing) n += l.rfind(start, 0) == 0;
    return n;
  }
};

TEST_F(Main, InputFileNames) {
  SolverRun().write();
  struct Case {
    const char* what;
    std::vector<std::string> keys;
    std::vector<std::pair<std::string, std::string>> files;  // name, PREFIX written in it
    const char* result;                                       // the result file of the run, or ""
  };
  const Case cases[] = {
      {"default name", {}, {{"snaps.inp", "a"}}, "aG1.KTF"},
      {"run1", {"/INPUT=run1"}, {{"run1.inp", "b"}}, "bG1.KTF"},
      {"run1.inp", {"/INPUT=run1.inp"}, {{"run1.inp", "c"}}, "cG1.KTF"},
      // the existence test looks for run1.inp; the file opened is run1.xyz
      {"run1.xyz", {"/INPUT=run1.xyz"}, {{"run1.inp", "d"}, {"run1.xyz", "e"}}, "eG1.KTF"},
      {"a file named run1 comes first", {"/INPUT=run1"}, {{"run1.inp", "f"}, {"run1", "g"}}, "gG1.KTF"},
      {"batch in lower case", {"/MODE=batch", "/INPUT=run1"}, {{"run1.inp", "h"}}, "hG1.KTF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A leftover file would change the choice in a later case: a file named run1 wins over
    // run1.inp when the key is run1.
    for (const char* f : {"snaps.inp", "run1.inp", "run1.xyz", "run1"}) fs::remove(f);
    for (const auto& [name, prefix] : c.files)
      spit(name, "&SNAPSHOT_DATA FILE = 'run.inp', PREFIX = '" + prefix + "', TIME = 0.5 /\n");
    const MainRun r = run_main(c.keys);
    EXPECT_EQ(r.stop, -1);
    EXPECT_TRUE(fs::exists(c.result));
  }
  // no input file: the existence test ends the run
  fs::remove("snaps.inp");
  // The extension is swapped before the existence test, so the message names missing.inp although
  // the key says missing.xyz.
  const MainRun r = run_main({"/INPUT=missing.xyz"});
  EXPECT_EQ(r.stop, 0);
  ASSERT_FALSE(r.listing.empty());
  EXPECT_EQ(r.listing.back(), "ERROR: The input file missing.inp does not exist!!!");
}

TEST_F(Main, NamelistListAndGrid) {
  SolverRun run;
  run.times.clear();
  // The records must reach beyond the last grid instant, 20, for every instant of the grid case to
  // find its record.
  for (int k = 0; k <= 50; ++k) run.times.push_back(0.5f * static_cast<float>(k));  // 0 to 25
  run.write();
  std::vector<double> grid;
  // NSTEP = 20 intervals give 21 instants, from 10 to 10 + 0.5 * 20 = 20. Steps of 0.5 are exact
  // in binary, so the instants can be compared for equality.
  for (int i = 0; i <= 20; ++i) grid.push_back(10.0 + 0.5 * i);
  const struct {
    const char* what;
    std::string data;
    std::vector<double> instants;
    std::size_t info_lines;
  } cases[] = {
      {"a list, sorted by the driver", "TIME = 2.0, 1.0, 3.0", {1, 2, 3}, 0},
      {"a list ends at its first zero", "TIME = 4.0, 0.0, 1.0", {4}, 0},
      {"the grid replaces the list", "TIME = 2.0, TSTART = 10, TLAST = 20, DELT = 0.5, NSTEP = 20", grid, 1},
      {"a list with NSTEP 0", "TSTART = 10, TLAST = 20, DELT = 0.5, NSTEP = 0, TIME = 5.0", {5}, 0},
  };
  // With a non-zero NSTEP the grid wins and the 2.0 of the list must not appear. With NSTEP = 0
  // the other grid values are ignored and the list is used.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    spit("snaps.inp", "&SNAPSHOT_DATA FILE = 'run.inp', PREFIX = 'out', " + c.data + " /\n");
    const MainRun r = run_main({});
    EXPECT_EQ(r.stop, -1);
    EXPECT_EQ(instants(), c.instants);
    EXPECT_EQ(count_lines(r.listing, " ** INFO: The input snapshots number is:"), c.info_lines);
    if (c.info_lines > 0) {
      EXPECT_EQ(count_lines(r.listing, "           The real snapshots number is overwritten by NSTEP+1"), 1u);
      EXPECT_NE(std::find(r.listing.begin(), r.listing.end(),
                          "           The real snapshots time steps are decided by TSTART/TLAST/DELT/NSTEP"),
                r.listing.end());
    }
  }
}

// The grid checks apply even when TIME holds a usable instant, as with TSTART = -1. The
// inconsistent grid has 19 * 0.5 = 9.5 against a span of 10. In the "no instant" case the leading
// zero ends the list, so the 1.0 behind it does not count.
TEST_F(Main, GridAndListErrorsStopTheRun) {
  SolverRun().write();
  const struct {
    const char* what;
    std::string input;
    const char* line;  // a line of the listing
  } cases[] = {
      {"inconsistent grid", "&SNAPSHOT_DATA FILE = 'run.inp', TSTART = 10, TLAST = 20, DELT = 0.5, NSTEP = 19 /\n",
       " ** ERROR: WRONG INPUT FOR TIME DOMAIN STRUCTURE ANALYSIS."},
      {"negative start", "&SNAPSHOT_DATA FILE = 'run.inp', TSTART = -1, TIME = 1.0 /\n",
       " ** ERROR: THE FIRST POINT (TSTART), THE LAST POINT(TLAST) IN TIME"},
      {"negative step count", "&SNAPSHOT_DATA FILE = 'run.inp', NSTEP = -2, TIME = 1.0 /\n",
       "           HAVE TO BE LARGER THAN ZERO."},
      {"more intervals than places", "&SNAPSHOT_DATA FILE = 'run.inp', DELT = 1, TLAST = 5000001, NSTEP = 5000001 /\n",
       "        NSTEP =     5000001 is larger than     5000000 , the most intervals of the time grid"},
      {"plain list with a bad value", "run.inp\n 1.0\n one\n",
       " Error: Error while reading snapshot namelist."},
      {"no instant", "&SNAPSHOT_DATA FILE = 'run.inp', PREFIX = 'out', TIME = 0.0, 1.0 /\n",
       " ERROR: No snapshot instant is given: no result file is written"},
      {"plain list without an instant", "run.inp\n -1.0\n",
       " ERROR: No snapshot instant is given: no result file is written"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    spit("snaps.inp", c.input);
    const MainRun r = run_main({});
    EXPECT_GE(r.stop, 0);  // stopped: a failed run
    EXPECT_NE(std::find(r.listing.begin(), r.listing.end(), c.line), r.listing.end());
    EXPECT_EQ(count_lines(r.listing, " FINISHED: SUCCESS"), 0u);
    // Inputs without a PREFIX write under the default name snap, so both names are checked, as is
    // the .part file of the default one.
    EXPECT_FALSE(fs::exists("outG1.KTF") || fs::exists("snapG1.KTF") || fs::exists("snapG1.KTF.part"));
  }
  // the block of the inconsistent grid in full
  spit("snaps.inp", cases[0].input);
  const MainRun r = run_main({});
  const auto at = std::find(r.listing.begin(), r.listing.end(), cases[0].line);
  // The checks below index up to at[5], which takes six lines from the match on. If the line is
  // absent, the distance is 0 and the test ends here.
  ASSERT_GE(r.listing.end() - at, 6);
  EXPECT_EQ(at[-1], std::string(48, ' '));
  EXPECT_EQ(at[1], "           PLEASE CHECK THE INPUT VALUE OF NSTEP,");
  EXPECT_EQ(at[2], "           TSTART,TLAST AND DELT.");
  // Only the start of the line is compared, which leaves whatever follows the TLAST value open.
  EXPECT_EQ(at[3].rfind("           TSTART = ,   10.000000000000000      TLAST= ,   20.000000000000000", 0), 0u) << at[3];
  EXPECT_EQ(at[4].rfind("           AND DELT = .  0.50000000000000000", 0), 0u) << at[4];
  EXPECT_EQ(at[5], std::string(48, ' '));
}

// The first line names the solver input and each later line gives one instant. Only the first
// value of a line is used, so "1.5 9.0" yields 1.5, and the 2.0 after the -1 is not taken.
TEST_F(Main, PlainList) {
  SolverRun().write();
  const struct {
    const char* what;
    std::string input;
    std::vector<double> instants;
  } cases[] = {
      {"ended by a negative value", "run.inp\n 1.5 9.0\n 0.5\n -1\n 2.0\n", {0.5, 1.5}},
      {"ended by the end of the file", "run.inp\n 1.0\n 0.5\n", {0.5, 1.0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    spit("snaps.inp", c.input);
    const MainRun r = run_main({"/LENGTH_SCALE=2"});
    EXPECT_EQ(r.stop, -1);
    // A plain list has no PREFIX, so the result gets the default name. Moving it also means that
    // the next case must produce a file of its own, since the rename throws when there is none.
    fs::rename("snapG1.KTF", "outG1.KTF");
    EXPECT_EQ(instants(), c.instants);
    // the key gives the length scale: gravity 9.81 * 2
    EXPECT_FLOAT_EQ(named(ktf_records("outG1.KTF"), "WGLOBDEF")[0].words[1], 9.81f * 2.0f);
  }
}

// The program itself: a run that ends "FINISHED: SUCCESS" with exit status 0, the prompts of
// the interactive mode, and a failed run.
TEST_F(Main, WholeProgramRuns) {
  SolverRun run;
  run.motion = true;
  run.point_forces = true;
  run.write();
  const std::string program = KELVO_SNAPSHOTS_PROGRAM;
  struct Case {
    const char* what;
    std::string args, stdin_text, input;
    int exit_status;
    const char* last_line;
    bool result;
  };
  const Case cases[] = {
      {"batch", "/INPUT=snaps", "", "&SNAPSHOT_DATA FILE = 'run.inp', TIME = 0.5, 1.0 /\n", 0, " FINISHED: SUCCESS",
       true},
      {"interactive", "/MODE=INTER", "run.inp\n0.5\n1.0\n-1\n2\n1\n", "", 0, " FINISHED: SUCCESS", true},
      {"failed", "/INPUT=snaps", "", "&SNAPSHOT_DATA FILE = 'run.inp', TIME = 9.5 /\n", 1,
       "        End of file (file 'press', line 6): the instant 9.5 of snapshot 1 lies after the last record of press, "
       "at 2",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The failed case expects no result, so one from an earlier case must not remain.
    fs::remove("snapG1.KTF");
    fs::remove("snaps.inp");
    if (!c.input.empty()) spit("snaps.inp", c.input);
    // The file is written even when empty, so standard input is always redirected and an
    // unexpected prompt meets the end of the file instead of waiting at a terminal.
    spit("answers.txt", c.stdin_text);
    const std::string cmd = "'" + program + "' " + c.args + " < answers.txt > out.txt 2>&1";
    const int rc = std::system(cmd.c_str());
    // std::system returns a wait status, from which WEXITSTATUS gives a meaningful code only after
    // a normal exit.
    ASSERT_TRUE(WIFEXITED(rc));
    EXPECT_EQ(WEXITSTATUS(rc), c.exit_status);
    const auto listing = lines_of("Kelvo_snapshots.lis");
    ASSERT_FALSE(listing.empty());
    EXPECT_EQ(listing.back(), c.last_line);
    EXPECT_EQ(fs::exists("snapG1.KTF"), c.result);
    EXPECT_FALSE(fs::exists("snapG1.KTF.part"));
    if (std::string(c.what) == "interactive") {
      // The instant prompt appears once per answer, for 0.5, 1.0 and the closing -1.
      EXPECT_EQ(count_lines(listing, " Next snapshot (give negative value to complete input):"), 3u);
      EXPECT_EQ(count_lines(listing, " Give file name of input-file (including extension):"), 1u);
      fs::rename("snapG1.KTF", "outG1.KTF");
      EXPECT_EQ(instants(), (std::vector<double>{0.5, 1.0}));
      EXPECT_FLOAT_EQ(named(ktf_records("outG1.KTF"), "WGLOBDEF")[0].words[1], 9.81f * 2.0f);  // the answer 2
    }
  }
}

}  // namespace
}  // namespace kelvo::snapshots::test
