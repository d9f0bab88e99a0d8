// The solver set-up readers: the two panel-model header layouts, the part list, the force
// points and mode class from the solver's input, the particulars by line, and every failure.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/tests/scratch_files.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "results/solver_setup.hpp"

namespace kelvo::results {
namespace {

namespace fs = std::filesystem;

// Gives each test an empty working directory, so the readers and the helpers can use plain
// relative file names. A test writes run.inp, hull.tvg and hull.par with the helpers, calls
// read(), then checks the returned status, the global solver_setup and the captured listing_.
class SolverSetupRead : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Suite and test name together keep the tests' files apart; the directory is emptied first so
    // that files of an earlier run cannot satisfy a read.
    dir_ = kelvo::fio::test_support::work_root() / (std::string(info->test_suite_name()) + "_" + info->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // The working directory belongs to the whole process, so it is remembered here and restored in
    // TearDown.
    old_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override {
    // read() leaves the listing and log units open; they are closed here so that no unit carries
    // over into the next test.
    fio::close_all_units();
    fs::current_path(old_);
  }
  static void write(const std::string& name, const std::string& text) { std::ofstream(name) << text; }
  // The solver's input naming the panel model and the particulars.
  static void input(const std::string& extra = "") {
    // The extra items follow the comma on the same namelist line, so a caller passes them without
    // a leading comma.
    write("run.inp", "&KELVO_INP\n FILE_TVG = 'hull.tvg', SHIPPAR = 'hull.par'," + extra + "\n/\n");
  }
  // Parts of 2 x 2 nodes (n1 = n2 = 1).
  static std::string parts(int count) {
    // Each part is one header line and (1 + 1)(1 + 1) = 4 node lines, matching the count the
    // reader skips.
    std::string s;
    for (int p = 1; p <= count; ++p) {
      s += " 1 1 1 0\n";
      for (int k = 0; k < 4; ++k) s += " 0.0 0.0 0.0\n";
    }
    return s;
  }
  // Six header lines, then the parts. The six placement values all differ, so a value stored in
  // the wrong field shows up. column8 is the character between "Version" and "2.0".
  static std::string version2(int npart, char column8 = ' ') {
    return std::string("Version") + column8 + "2.0\nTitle of the hull\n 0 A\n " + std::to_string(npart) +
           "\n 1.5 -2.0 0.25 3.0 4.0 5.0\n T\n" + parts(npart);
  }
  // Lines 1 to count, line k holding the number k in columns 50 to 61.
  static std::string particulars(int count) {
    std::string s;
    for (int k = 1; k <= count; ++k) {
      std::string l(49, ' ');
      l.replace(0, 9, "particul.");
      std::ostringstream v;
      v << k << ".5";
      std::string field = v.str();
      field.resize(12, ' ');
      s += l + field + "\n";
    }
    return s;
  }
  // READ_SOLVER_SETUP with the listing on a file; the status, and the listing in listing_.
  int read() {
    // Starts from default values, so nothing from the previous case can pass for a result. The
    // name is padded to 7 + 193 = 200 characters like the default field.
    solver_setup = {};
    solver_setup.input_file = std::string("run.inp") + std::string(193, ' ');
    // 1 is none of the reader's statuses, so a call that never set it is noticed. A failed ASSERT
    // in the lambda leaves only the lambda, and the 1 is then returned.
    int status = 1;
    const int stop = run_until_stop([&] {
      fio::OpenSpec spec;
      spec.status = "REPLACE";
      spec.file = "listing.txt";
      ASSERT_EQ(fio::OPEN(6, spec), 0);
      spec.file = "run.log_inp";
      ASSERT_EQ(fio::OPEN(SETUP_LOG_UNIT, spec), 0);
      READ_SOLVER_SETUP(status);
    });
    EXPECT_EQ(stop, 0);
    std::ifstream f("listing.txt");
    std::stringstream s;
    s << f.rdbuf();
    listing_ = s.str();
    return status;
  }
  std::string listing_;
  fs::path dir_, old_;
};

TEST_F(SolverSetupRead, HeaderLayouts) {
  struct Case {
    const char* what;
    std::string tvg;
    int npart;
    float dx, dy, dz, heel, trim, rotz;
    bool rotate_first;
    std::string title;
  };
  // The older titles are cut to 11 characters, "Old hull title" to "Old hull ti". In the last case
  // the 9.0 begins in column 82, beyond the 76 columns read, so DX is 0.0.
  const Case cases[] = {
      {"version 2.0", version2(2), 2, 1.5f, -2.0f, 0.25f, 3.0f, 4.0f, 5.0f, true, "Title of the hull"},
      {"column 8 is not looked at", version2(1, 'X'), 1, 1.5f, -2.0f, 0.25f, 3.0f, 4.0f, 5.0f, true,
       "Title of the hull"},
      {"older layout, DX given", "Old hull title\n 0\n 2 0.5 1.25 7.0\n" + parts(2), 2, 7.0f, 0, 0.5f, 0, 1.25f, 0,
       false, "Old hull ti"},
      {"older layout, DX missing", "Old hull title\n 0\n 1 0.5 1.25\n" + parts(1), 1, 0.0f, 0, 0.5f, 0, 1.25f, 0, false,
       "Old hull ti"},
      {"older layout, DX past column 76", "Old\n 0\n 1 0.5 1.25" + std::string(70, ' ') + "9.0\n" + parts(1), 1, 0.0f, 0,
       0.5f, 0, 1.25f, 0, false, "Old"},
  };
  input();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write("hull.tvg", c.tvg);
    // NPART + 35 lines is the smallest file the reader accepts.
    write("hull.par", particulars(c.npart + PARTICULAR_LINES));
    ASSERT_EQ(read(), 0) << listing_;
    const SolverSetup& s = solver_setup;
    EXPECT_EQ(s.NPART, c.npart);
    EXPECT_EQ(s.DX, c.dx);
    EXPECT_EQ(s.DY, c.dy);
    EXPECT_EQ(s.DZ, c.dz);
    EXPECT_EQ(s.HEEL, c.heel);
    EXPECT_EQ(s.TRIM, c.trim);
    EXPECT_EQ(s.ROTZ, c.rotz);
    EXPECT_EQ(s.ROTATE_FIRST, c.rotate_first);
    EXPECT_EQ(s.TVG_TITLE.size(), 80u);
    // The title is a blank-padded field of 80 characters, so its trailing blanks are cut before
    // comparing.
    EXPECT_EQ(s.TVG_TITLE.substr(0, s.TVG_TITLE.find_last_not_of(' ') + 1), c.title);
    // the particulars follow the part count
    EXPECT_EQ(s.PAR_LENGTH, static_cast<float>(c.npart + 12) + 0.5f);
  }
}

TEST_F(SolverSetupRead, ParticularsAreTakenByLine) {
  // NPART = 4: lines 16, 20, 21, 22, 23, 24, 27, 31, 33, 34 and 35 of a file of 39 lines
  input();
  write("hull.tvg", version2(4));
  write("hull.par", particulars(39));
  ASSERT_EQ(read(), 0) << listing_;
  const SolverSetup& s = solver_setup;
  const struct {
    const char* name;
    float value;
    int line;
  } expected[] = {{"length", s.PAR_LENGTH, 16},       {"volume", s.PAR_VOLUME, 20},
                  {"area 1", s.PAR_AREA_1, 21},       {"point B x", s.PAR_POINT_B[0], 22},
                  {"point B y", s.PAR_POINT_B[1], 23}, {"point B z", s.PAR_POINT_B[2], 24},
                  {"area 2", s.PAR_AREA_2, 27},       {"mass", s.PAR_MASS, 31},
                  {"point A x", s.PAR_POINT_A[0], 33}, {"point A y", s.PAR_POINT_A[1], 34},
                  {"point A z", s.PAR_POINT_A[2], 35}};
  // Every line of the file carries its own number plus 0.5, so a wrong value tells which line was
  // read instead.
  for (const auto& e : expected) EXPECT_EQ(e.value, static_cast<float>(e.line) + 0.5f) << e.name;
}

// The second case has two rudders and so 2 + 2 = 4 points: columns 1 and 2 hold the rudders, 3 and
// 4 the origin. The other cases have no rudders and only the two origin points. Modes 3 and -1
// both fall in class 1.
TEST_F(SolverSetupRead, ForcePointsAndModeClass) {
  write("hull.tvg", version2(1));
  write("hull.par", particulars(36));
  const struct {
    std::string items;
    int mode_class, points;
  } cases[] = {
      {" MODE = 0, IRUD = 0", 3, 2},
      {" MODE = 7, IRUD = 2, RUD_XR = -40.0, -41.0, RUD_YR = 1.0, -1.0, RUD_ZR = 2.0, 2.5", 2, 4},
      {" MODE = 3", 1, 2},
      {" MODE = -1", 1, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.items);
    // Only run.inp changes between cases; the one-part panel model and its 1 + 35 = 36 particulars
    // lines serve them all.
    input(c.items);
    ASSERT_EQ(read(), 0) << listing_;
    const SolverSetup& s = solver_setup;
    EXPECT_EQ(s.MODE_CLASS, c.mode_class);
    ASSERT_EQ(s.NFORCE_POINTS, c.points);
    ASSERT_EQ(s.FORCE_POINTS.ubound(2), c.points);
    if (c.points == 4) {
      EXPECT_EQ(s.FORCE_POINTS(1, 1), -40.0f);
      EXPECT_EQ(s.FORCE_POINTS(2, 2), -1.0f);
      EXPECT_EQ(s.FORCE_POINTS(3, 2), 2.5f);
    }
    for (int j = c.points - 1; j <= c.points; ++j)  // the two last points lie at the origin
      for (int i = 1; i <= 3; ++i) EXPECT_EQ(s.FORCE_POINTS(i, j), 0.0f);
  }
}

TEST_F(SolverSetupRead, EndOfFileInsideThePartListIsNoError) {
  input();
  std::string tvg = version2(3);
  tvg = tvg.substr(0, tvg.find(" 1 1 1 0\n", tvg.find(" 1 1 1 0\n") + 1));  // one part of three
  write("hull.tvg", tvg);
  write("hull.par", particulars(38));
  EXPECT_EQ(read(), 0) << listing_;
  EXPECT_EQ(solver_setup.NPART, 3);
  EXPECT_EQ(solver_setup.PAR_LENGTH, 15.5f);
}

// The flags input, tvg and par say which files exist in a case. Files that cannot be opened must
// give a status without an ERROR line, while malformed or short ones must also name the place on
// the listing.
TEST_F(SolverSetupRead, FailuresGiveTheirStatus) {
  struct Case {
    const char* what;
    bool input, tvg;
    std::string tvg_text;
    bool par;
    std::string par_text;
    int status;
    const char* line;  // in the listing; empty: none
  };
  std::string bad_field = particulars(37);
  // The replacement is as wide as the number, so the columns do not move.
  bad_field.replace(bad_field.find("14.5"), 4, "abcd");  // line NPART + 12 of NPART = 2
  std::string blank_field = particulars(37);
  blank_field.replace(blank_field.find("31.5"), 4, "    ");  // line NPART + 29
  // All the panel models written here declare 1 or 2 parts. With 2 the particulars need 37 lines,
  // so the file of 36 ends one line short. In the panel-model failures the particulars are
  // complete, so the status can only come from the earlier stage.
  const Case cases[] = {
      {"no input file", false, false, "", false, "", SETUP_NO_INPUT, ""},
      {"no panel model", true, false, "", true, particulars(37), SETUP_NO_TVG, ""},
      {"no particulars", true, true, version2(2), false, "", SETUP_NO_PARTICULARS, ""},
      {"particulars end early", true, true, version2(2), true, particulars(36), SETUP_NO_PARTICULARS,
       "Ship-particulars file hull.par ends after line 36; it must hold at least 37 lines (NPART + 35)"},
      {"particular without a number", true, true, version2(2), true, bad_field, SETUP_NO_PARTICULARS,
       "Ship-particulars file hull.par, line 14: expected a number in columns 50 to 61, found 'abcd'"},
      {"blank particular", true, true, version2(2), true, blank_field, SETUP_NO_PARTICULARS,
       "Ship-particulars file hull.par, line 31: expected a number in columns 50 to 61, found ''"},
      {"part count not a number", true, true, "Version 2.0\nT\n 0 A\n two\n 0 0 0 0 0 0\n F\n", true, particulars(37),
       SETUP_NO_TVG, "Panel-model file hull.tvg, line 4: expected the part count, found 'two'"},
      {"placement line short of values", true, true, "Version 2.0\nT\n 0 A\n 1\n 0 0 x\n F\n", true, particulars(37),
       SETUP_NO_TVG, "Panel-model file hull.tvg, line 5: expected DX, DY, DZ, HEEL, TRIM, ROTZ, found '0 0 x'"},
      {"bad part header", true, true, "Version 2.0\nT\n 0 A\n 1\n 0 0 0 0 0 0\n F\n 1 one 1 0\n", true, particulars(37), SETUP_NO_TVG,
       "expected the four integers of the header of part 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Removes what the previous case wrote; otherwise a file meant to be absent would still be
    // found.
    fs::remove("run.inp");
    fs::remove("hull.tvg");
    fs::remove("hull.par");
    if (c.input) input();
    if (c.tvg) write("hull.tvg", c.tvg_text);
    if (c.par) write("hull.par", c.par_text);
    // EXPECT rather than ASSERT, so the listing is still checked and the remaining cases still run
    // after a wrong status.
    EXPECT_EQ(read(), c.status);
    if (*c.line != 0)
      EXPECT_NE(listing_.find(c.line), std::string::npos) << listing_;
    else
      EXPECT_EQ(listing_.find("ERROR"), std::string::npos) << listing_;
  }
}

}  // namespace
}  // namespace kelvo::results
