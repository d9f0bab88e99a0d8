// The driver through the main routine: the result file of a small solver run, the order of the
// instants and the reference records, and the runs that end with an error.
#include "snapshots/tests/snap_fixture.hpp"

namespace kelvo::snapshots::test {
namespace {

// Each test writes a solver run and snaps.inp into the working directory, calls run_main there,
// and reads the listing and the outG1 files back. A completed run shows as stop -1, one that ended
// with an error as 1.
class Pick : public InScratchDir {};

TEST_F(Pick, ResultFileOfASmallRun) {
  SolverRun run;
  run.motion = true;
  run.point_forces = true;
  run.write();
  spit("snaps.inp", "&SNAPSHOT_DATA FILE = 'run.inp', PREFIX = 'out', TIME = 0.5, 1.0 /\n");
  const MainRun r = run_main({});
  ASSERT_EQ(r.stop, -1);
  // back() on an empty vector is undefined, so the test stops here when nothing was listed.
  ASSERT_FALSE(r.listing.empty());
  EXPECT_EQ(r.listing.back(), " FINISHED: SUCCESS");
  EXPECT_TRUE(has_line(r.listing, " Succesful completion"));
  const auto all = ktf_records("outG1.KTF");
  // The echo of the solver input takes its path, with log_inp for inp; the case "no input echo"
  // below has a path where it cannot be opened.
  EXPECT_TRUE(fs::exists("run.log_inp"));
}

// The instants are given out of order on purpose. Snapshot numbers must follow the sorted instants
// 0.5, 1.0, 1.5, so that snapshot i lies at 0.5 * i.
TEST_F(Pick, ReferenceRecordsFollowTheSortedInstants) {
  SolverRun().write();
  spit("snaps.inp", "&SNAPSHOT_DATA FILE = 'run.inp', PREFIX = 'out', TIME = 1.0, 0.5, 1.5 /\n");
  ASSERT_EQ(run_main({}).stop, -1);
  const auto all = ktf_records("outG1.KTF");
  const auto refs = named(all, "WDRESREF");
  ASSERT_EQ(refs.size(), 3u);
  const auto pressures = named(all, "W1PANPRE");
  // Three snapshots of four panels each, stored snapshot by snapshot: panel 1 of snapshots 1, 2
  // and 3 is at index 0, 4 and 8.
  ASSERT_EQ(pressures.size(), 12u);
  for (int i = 1; i <= 3; ++i) {
    SCOPED_TRACE(i);
    const double t = refs[static_cast<std::size_t>(i - 1)].words[6];
    EXPECT_EQ(refs[static_cast<std::size_t>(i - 1)].words[1], i);
    // Exact comparison holds because multiples of 0.5 have no rounding error in binary.
    EXPECT_EQ(t, 0.5 * i);
    // the pressure of panel 1 of snapshot i is 1 + the time of its record
    const KtfRecord& p = pressures[static_cast<std::size_t>(4 * (i - 1))];
    EXPECT_EQ(p.words[2], i);
    EXPECT_FLOAT_EQ(p.words[6], 1.0 + t);
  }
}

TEST_F(Pick, AnOlderResultFileIsKeptAsBackup) {
  SolverRun().write();
  spit("outG1.KTF", "older\n");
  spit("snaps.inp", "&SNAPSHOT_DATA FILE = 'run.inp', PREFIX = 'out', TIME = 0.5 /\n");
  ASSERT_EQ(run_main({}).stop, -1);
  EXPECT_EQ(lines_of("outG1.KTF.bak"), std::vector<std::string>{"older"});
  // The end record shows that the new file was written to its end beside the backup.
  EXPECT_EQ(named(ktf_records("outG1.KTF"), "IEND").size(), 1u);
}

// Each failure gives its line and then a line that names the file and the cause.
TEST_F(Pick, FailuresLeaveNoResultFileOfTheirOwn) {
  struct Case {
    const char* what;
    std::function<void()> prepare;  // after the small run is written
    // Both are pasted as text into snaps.inp, as TIME and FILE.
    std::string time, file;
    // Compared as a whole line, so the leading blank of the listing belongs to it.
    const char* line;               // the status's line
    std::vector<std::string> detail;  // parts of the line after it ({}: the status's line is the last)
  };
  // The name is captured by value: the returned function runs long after the parameter f is gone,
  // while the literal it points to lives on.
  const auto remove = [](const char* f) { return [f] { fs::remove(f); }; };
  const auto nothing = [] {};
  const Case cases[] = {
      {"first instant before the series", [] {
         // This replaces the default run, so that the series start at 1 and the instant 0.5 falls
         // before them.
         SolverRun r;
         r.times = {1.0f, 1.5f, 2.0f};
         r.write();
       }, "0.5", "run.inp", " ERROR: First snapshot is before start of time series",
       {"The first instant 0.5 lies before the common start time 1 of the series"}},
      {"instant after the series", nothing, "9.0", "run.inp", " ERROR: Snapshot is after end of time series for pressures",
       {"End of file (file 'press', line 6)", "the instant 9 of snapshot 1", "the last record of press, at 2"}},
      {"panel counts differ", [] {
         std::ofstream geo("press_geo");  // five panels, the pressure file has four
         geo << " 5\n";
         // A panel takes seven lines: four corners, centre, normal and area. The file is therefore
         // complete, and only the count differs from the pressure file.
         for (int k = 1; k <= 5 * 7; ++k) geo << " 1 1 1\n";
       }, "0.5", "run.inp", " ERROR: Inconsistent number of panels between pressure file and geometry file",
       {"press holds 4 panels, its geometry file press_geo 5"}},
      {"no motion file", [] {
         SolverRun r;
         r.motion = true;
         r.write();
         // Removed after write(), so that run.inp still names mot in FILEMOT.
         fs::remove("mot");
       }, "0.5", "run.inp", " ERROR: Unable to open motion file",
       {"Cannot open file 'mot': No such file or directory (FILEMOT of run.inp)"}},
      {"no pressure file", remove("press"), "0.5", "run.inp", " ERROR: Unable to open file with pressure data",
       {"Cannot open file 'press': No such file or directory (FILEPR of run.inp)"}},
      {"no solver input", nothing, "0.5", "other.inp", " ERROR: Could not find or read inp-file",
       {"other.inp: No such file"}},
      {"no panel model", remove("hull.tvg"), "0.5", "run.inp", " ERROR: Could not find or read tvg-file",
       {"hull.tvg: No such file (FILE_TVG of run.inp)"}},
      {"no particulars", remove("hull.par"), "0.5", "run.inp", " ERROR: Could not find or read par-file",
       {"hull.par: No such file (SHIPPAR of run.inp)"}},
      {"no geometry", remove("press_geo"), "0.5", "run.inp", " ERROR: Error opening geometry file",
       {"Cannot open file 'press_geo': No such file or directory",
        "(the geometry file <FILEPR>_geo of FILEPR = 'press' in run.inp)"}},
      {"FILEPR not given", [] {
         SolverRun r;
         // The geometry name is built from FILEPR even here, which gives the 0_geo of the expected
         // detail.
         r.extra_items = " FILEPR = '0',";  // the last assignment of the item counts
         r.write();
       }, "0.5", "run.inp", " ERROR: Error opening geometry file",
       {"0_geo: FILEPR is not set in the solver input run.inp", "only when FILEPR names them"}},
      {"geometry file ends early", [] {
         std::ofstream geo("press_geo");  // four panels announced, one and a half given
         geo << " 4\n";
         for (int k = 1; k <= 10; ++k) geo << " 1 1 1\n";
       }, "0.5", "run.inp", " ERROR: Error opening geometry file", {}},
      {"no input echo", nothing, "0.5", "nodir/run.inp", " ERROR: Could not open log_nml file", {"nodir/run.log_inp"}},
      {"point forces after the pressures", [] {
         SolverRun r;
         r.point_forces = true;
         // The pressures end at 2, so a point-force series that begins at 3 moves the common start
         // time past their last record.
         r.point_force_times = {3.0f};
         r.write();
       }, "0.5", "run.inp", " ERROR: Misaligned time records",
       {"End of file (file 'press', line 6)", "press has no record within half a step of the common start time 3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The order matters: the default files first, then the case's damage on top of them, so that
    // no case inherits the damage of the one before.
    SolverRun().write();
    // A run with motions or point forces can leave these files for the next case. Removing a file
    // that does not exist is no error.
    fs::remove("mot");
    fs::remove("pf");
    c.prepare();
    // A result file from before the run, to show below that a failing run neither replaces it nor
    // moves it to a backup.
    spit("outG1.KTF", "older\n");
    spit("snaps.inp", "&SNAPSHOT_DATA FILE = '" + c.file + "', PREFIX = 'out', TIME = " + c.time + " /\n");
    const MainRun r = run_main({});
    EXPECT_EQ(r.stop, 1);
    // Two lines are needed for the access to end()[-2] below.
    ASSERT_GE(r.listing.size(), 2u);
    if (c.detail.empty()) {
      EXPECT_EQ(r.listing.back(), c.line);
    } else {
      EXPECT_EQ(r.listing.end()[-2], c.line);
      for (const std::string& part : c.detail) EXPECT_NE(r.listing.back().find(part), std::string::npos) << r.listing.back();
    }
    EXPECT_EQ(lines_of("outG1.KTF"), std::vector<std::string>{"older"});
    EXPECT_FALSE(fs::exists("outG1.KTF.part"));
    EXPECT_FALSE(fs::exists("outG1.KTF.bak"));
  }
}

// Complements the case "geometry file ends early", which checks only the last line of the listing;
// the line that names the file and the place comes earlier, so it is searched for in the whole
// listing.
TEST_F(Pick, ShortGeometryFileIsNamed) {
  SolverRun().write();
  {
    // The block closes the stream, so that its lines are in the file before run_main reads it.
    std::ofstream geo("press_geo");
    geo << " 4\n";
    for (int k = 1; k <= 10; ++k) geo << " 1 1 1\n";
  }
  spit("snaps.inp", "&SNAPSHOT_DATA FILE = 'run.inp', PREFIX = 'out', TIME = 0.5 /\n");
  const MainRun r = run_main({});
  EXPECT_EQ(r.stop, 1);
  EXPECT_TRUE(has_line(r.listing, " ERROR: Geometry file press_geo, line 12: expected the corners, centre, normal and area of panel 2"));
}

}  // namespace
}  // namespace kelvo::snapshots::test
