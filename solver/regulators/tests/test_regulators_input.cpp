// The regulator file: reads, limits, completion of the foil parameters, conversions, the echo,
// and the location of the hull fins on the panel model.
#include <cmath>
#include <string>
#include <vector>

#include "panel_model/panel_model.hpp"
#include "solver/regulators/regulators.hpp"
#include "solver/core/tests/solver_fixture.hpp"

namespace kelvo::solver::test {
namespace {

// Small regulator files are written to a scratch directory and read by REGSIN, and the outcome is
// checked in the module regulators, in the returned result, on the listing and on the echo file.
// The later tests place hull fins on a six-panel model: Haifin finds the panel and frame for one
// fin, LOCATE_FIN stores them for the members of hull fin systems, and regsin_stage does the
// search as part of the input. The module regulators is shared by all of this, so it is cleared
// before a new input is read or a search is set up. From run_with_listing, -1 means that the call
// returned and 0 that a check stopped it.
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class RegsinFile : public InScratchDir {
 protected:
  void SetUp() override {
    InScratchDir::SetUp();
    regulators = {};
  }
  // Runs REGSIN on the text with the listing on run.LIS; the stop status, or -1 when it returned.
  int run(const std::string& text, float trim = 0, float x0 = 0, float z0 = 0) {
    spit("reg.dat", text);
    return run_with_listing("run.LIS", [&] {
      ASSERT_EQ(open_text(REG_INPUT_UNIT, "reg.dat", true), 0);
      RegsinArgs a;
      // With 4 the two gravity scalings can be told apart: a factor sqrt(4) = 2 on some parameters
      // and 4 on others.
      a.grav = 4.0f;
      a.regout = "echo.out";
      // An existing echo file is overwritten, so a test may call run more than once in its
      // directory.
      a.filestatus = "REPLACE";
      a.angle_y = trim;
      a.x0 = x0;
      a.z0 = z0;
      REGSIN(a, result);
    });
  }
  std::string listing() { return slurp("run.LIS"); }
  RegsinResult result;
};

TEST_F(RegsinFile, NoSystemsReadsOnlyTheHeadAndEchoesItWithTheFileNameCutAfter20Characters) {
  // The head is the title, then the number of systems with the echo switch, then the name of the
  // variables file. With 0 systems nothing after these three lines is needed.
  ASSERT_EQ(run("Title of the run\n0 1\nintermediate_values_of_the_run.dat\nthis line is never read\n"), -1);
  EXPECT_EQ(regulators.NRS, 0);
  EXPECT_EQ(result.nivs, 0);
  EXPECT_EQ(result.fin_count, 0);
  // The result keeps the whole name of 34 characters; only the echo shortens it, to the 20
  // characters of "intermediate_values_".
  EXPECT_EQ(result.output_file.substr(0, 34), "intermediate_values_of_the_run.dat");
  // The title is padded with blanks to 80 characters, which is why the echo line below has 64
  // blanks after the 16 of the text.
  EXPECT_EQ(result.title.size(), 80u);
  const std::vector<std::string> echo = lines_of("echo.out");
  const std::vector<std::string> want = {"",
                                         " Waking up in Subroutine REGSIN.",
                                         "",
                                         "     Regulation Systems Input Data:",
                                         "",
                                         " " + std::string("Title of the run") + std::string(64, ' '),
                                         " Number of Systems                        0",
                                         " File-name for Intermediate Variables:   intermediate_values_",
                                         " Exit from Subroutine REGSIN."};
  EXPECT_EQ(echo, want);
}

TEST_F(RegsinFile, WithoutEchoNoEchoFileIsMade) {
  // The second number of the second line, here 0, switches the echo off although run still passes
  // a file name for it.
  ASSERT_EQ(run("T\n0 0\nx\n"), -1);
  EXPECT_FALSE(fs::exists("echo.out"));
}

// Every limit and model check: the lines on the listing, the run stopped with status 0.
TEST_F(RegsinFile, LimitsAndUnknownModelsStopWithTheirLines) {
  const std::string p8 = "1 2 3 4 5 6 7 8\n";
  std::string foil = "1 1 0 0 0 -1 0 0 5";  // IETA 5
  // Nine values above and 31 ones here make the 40 parameters announced in the 711 case.
  for (int k = 10; k <= 40; ++k) foil += " 1";
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  };
  // The first three cases exceed their limits by one: 6 systems of 5, 6 members of 5, 43
  // parameters of 42. Their texts end at the offending line, so the check must come before any
  // further read; otherwise the end of the file would give the read error with exit status 1.
  std::vector<Case> cases = {
      {"T\n6 0\nx\n", {"ERROR: Error detected in REGSIN:", "NRS       =            6", "MAXREG(2) =            5"}},
      {"T\n1 0\nx\n441 6 8\n", {"ERROR: Error detected in REGSIN:", "MEMBER(MM) =            6", "MAXREG(2)  =            5"}},
      {"T\n1 0\nx\n441 1 43\n", {"ERROR: Error detected in REGSIN:", "NRP(MM)   =           43", "MAXREG(3) =           42"}},
      {"T\n1 0\nx\n500 2 8\n" + p8 + "0\n" + p8 + "0\n", {"ERROR: Error in REGSIN:", "member(mm) =            2"}},
      {"T\n1 0\nx\n711 1 40\n" + foil + "\n0\n", {"ERROR: Error detected in fins711calc: IETA =            5"}},
  };
  for (const Case& c : cases) {
    regulators = {};
    EXPECT_EQ(run(c.text), 0) << c.text;
    const std::string l = listing();
    for (const std::string& line : c.lines) EXPECT_TRUE(contains(l, line)) << c.text << "\n" << l;
  }
}

TEST_F(RegsinFile, The111thVariableStopsTheRunEvenInTheLastMember) {
  // Each member has its parameters, then a count and that many variable numbers. The counts 100
  // and 11 add up to 111, one above the limit, and only the second member crosses it.
  std::string text = "T\n1 0\nvars.dat\n441 2 8\n1 2 3 4 5 6 7 8\n100\n";
  for (int k = 1; k <= 100; ++k) text += "1 ";
  text += "\n1 2 3 4 5 6 7 8\n11\n";
  for (int k = 1; k <= 11; ++k) text += "2 ";
  text += "\n";
  EXPECT_EQ(run(text), 0);
  EXPECT_TRUE(contains(listing(), "NIVS      =          111")) << listing();
  EXPECT_TRUE(contains(listing(), "MAXREG(1) =          110"));
  // 110 variables are accepted
  regulators = {};
  // The last "11" followed by a line end is the count of the second member. Count and list must
  // shrink together, so one "2 " is erased below as well, leaving 100 + 10 = 110.
  text.replace(text.rfind("11\n"), 3, "10\n");
  const std::size_t last = text.rfind("2 ");
  text.erase(last, 2);
  ASSERT_EQ(run(text), -1) << listing();
  EXPECT_EQ(regulators.NIVS, 110);
  EXPECT_EQ(result.nivs, 110);
  // The last table column belongs to the second member of model 441, whose listed variables are
  // all number 2.
  EXPECT_EQ(regulators.IVTAB(1, 110), 441);
  EXPECT_EQ(regulators.IVTAB(2, 110), 2);
  EXPECT_EQ(regulators.IVTAB(3, 110), 2);
}

TEST_F(RegsinFile, ATruncatedFileOrABadNumberEndsTheRunWithExitStatus1AndNamesTheFile) {
  // The first text promises 8 parameters and ends after 3; the second has a word where the echo
  // switch belongs.
  for (const std::string& text : {std::string("T\n1 0\nx\n441 1 8\n1 2 3\n"), std::string("T\n1 zero\nx\n")}) {
    regulators = {};
    spit("reg.dat", text);
    // A read error ends with exit status 1, unlike the limit checks with 0, so this test opens the
    // listing on unit 6 itself and asks for the exit status.
    const int status = run_to_exit_status([&] {
      ASSERT_EQ(open_text(6, "run.LIS"), 0);
      ASSERT_EQ(open_text(REG_INPUT_UNIT, "reg.dat", true), 0);
      RegsinArgs a;
      a.grav = 1;
      REGSIN(a, result);
    });
    EXPECT_EQ(status, 1) << text;
    EXPECT_TRUE(contains(listing(), "ERROR: Error reading the regulator file")) << listing();
    EXPECT_TRUE(contains(listing(), "reg.dat")) << listing();
  }
}

TEST_F(RegsinFile, AnEchoFileThatCannotBeOpenedStopsNamingIt) {
  // The file must exist beforehand: status NEW then makes the open fail, and the message can only
  // go to the listing.
  spit("echo.out", "old");
  spit("reg.dat", "T\n0 1\nx\n");
  const int s = run_with_listing("run.LIS", [&] {
    ASSERT_EQ(open_text(REG_INPUT_UNIT, "reg.dat", true), 0);
    RegsinArgs a;
    a.regout = "echo.out";
    a.filestatus = "NEW";
    REGSIN(a, result);
  });
  EXPECT_EQ(s, 0);
  EXPECT_TRUE(contains(listing(), "ERROR: Unable to open file: echo.out")) << listing();
}

TEST_F(RegsinFile, AFoilWith40ParametersIsCompletedTo42AndConverted) {
  // foil point (2, 0.5, -1), direction (0, 0, 2), IETA 3, reference point (4, 0, 1)
  std::string m = "1 2 2 0.5 -1 0 0 2 3 4 0 1 1 1 1 1 1 1 1 1 1 1 7 8 9 10 11 12 13 14";
  // The line above holds parameters 1 to 30; these are 31 to 40. The nonzero values make it
  // visible later that REGSIN clears the histories.
  for (int k = 31; k <= 40; ++k) m += " 5";
  const float trim = 0.1f;
  ASSERT_EQ(run("T\n1 1\nx\n711 2 40\n" + m + "\n0\n" + m + "\n0\n", trim, 1.0f, 0.5f), -1) << listing();
  EXPECT_EQ(regulators.NRP(1), 42);
  const std::string echo = slurp("echo.out");
  EXPECT_TRUE(contains(echo, "   Number of parameters:              42")) << echo;
  const float c = std::cos(trim), s = std::sin(trim);
  for (int j = 1; j <= 2; ++j) {
    auto P = [&](int k) { return regulators.rp(1, j, k); };
    // Parameters 41 and 42 are not in the file; they are filled in as 0 and 1, and NRP rises from
    // 40 to 42.
    EXPECT_EQ(P(41), 0.0f);
    EXPECT_EQ(P(42), 1.0f);
    // The point is first shifted by x0 and z0, then turned by the trim angle about the y axis.
    // Here (2, -1) becomes (1, -1.5) and then about (0.845, -1.592); y stays 0.5.
    EXPECT_FLOAT_EQ(P(3), (2 - 1) * c + (-1 - 0.5f) * s);
    EXPECT_FLOAT_EQ(P(5), (-1 - 0.5f) * c - (2 - 1) * s);
    EXPECT_EQ(P(4), 0.5f);
    EXPECT_FLOAT_EQ(P(10), (4 - 1) * c + (1 - 0.5f) * s);
    // The direction (0, 0, 2) is scaled to unit length but not turned with the trim, which would
    // give cos(0.1) = 0.995.
    EXPECT_FLOAT_EQ(P(8), 1.0f);  // unit direction
    EXPECT_FLOAT_EQ(P(14), 2.0f);  // sqrt(GRAV) = 2
    EXPECT_FLOAT_EQ(P(15), 4.0f);  // GRAV
    EXPECT_EQ(P(23), 7.0f);        // committed demand angle kept
    // The file value 9 times sqrt(GRAV) = 2.
    EXPECT_FLOAT_EQ(P(25), 18.0f);
    EXPECT_EQ(P(24), 0.0f);        // current values and histories cleared
    EXPECT_EQ(P(26), 0.0f);
    EXPECT_EQ(P(35), 0.0f);
    EXPECT_EQ(P(40), 0.0f);
  }
}

TEST_F(RegsinFile, GlobalAndHullFinAnglesGoToRadiansAndPeriodsScaleWithGravity) {
  const std::string g = "1 1 1 1 90 45 3 180\n";
  const std::string h = "0 0 0 1 0 0 1 1 0 180 90 5 -90\n";
  ASSERT_EQ(run("T\n2 0\nx\n441 1 8\n" + g + "0\n452 1 13\n" + h + "2\n57 59\n"), -1) << listing();
  const float pi = 3.1415927f;
  EXPECT_FLOAT_EQ(regulators.rp(1, 1, 5), pi / 2);
  EXPECT_FLOAT_EQ(regulators.rp(1, 1, 6), pi / 4);
  // A period scales with sqrt(GRAV): 3 becomes 6 here, and 5 becomes 10 for the hull fin below.
  EXPECT_FLOAT_EQ(regulators.rp(1, 1, 7), 6.0f);
  EXPECT_FLOAT_EQ(regulators.rp(1, 1, 8), pi);
  EXPECT_FLOAT_EQ(regulators.rp(2, 1, 10), pi);
  EXPECT_FLOAT_EQ(regulators.rp(2, 1, 11), pi / 2);
  EXPECT_FLOAT_EQ(regulators.rp(2, 1, 12), 10.0f);
  EXPECT_FLOAT_EQ(regulators.rp(2, 1, 13), -pi / 2);
  // Of the two systems only model 452 counts as a hull fin.
  EXPECT_EQ(result.fin_count, 1);
  EXPECT_EQ(result.nivs, 2);
  EXPECT_EQ(regulators.ivsys(2), 2);
  // The first system asks for no variables, so the table begins with the second one.
  EXPECT_EQ(regulators.IVTAB(1, 1), 452);
}

// ---------------------------------------------------------------------------------------------
// Location of the hull fins.

// Sheet 1: a free-surface sheet of 2 panels (the nearest points of all), sheet 2: a hull sheet
// of 4 panels, the first of them flagged out.
struct Panels {
  FArray<int, 1> KP{2}, NP{2}, flag{6};
  FArray<float, 2> pts{3, 6}, frames{9, 6};
  FinPanels p;
  Panels() {
    KP(1) = 3, KP(2) = 2, NP(1) = 2, NP(2) = 4;
    // Panels 1 to 3 lie at the origin, closer to the test fins than panels 4 and 5, so a search
    // that ignored the sheet type or the flag would pick one of them.
    const float xyz[6][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {1, 1, 0}, {-1, 1, 0}, {0, 3, 0}};
    for (int k = 1; k <= 6; ++k) {
      flag(k) = k == 3 ? 0 : 1;
      for (int c = 1; c <= 3; ++c) pts(c, k) = xyz[k - 1][c - 1];
      // normal (0, 0.6, 0.8) in values 3, 6, 9; tangents (1, 0, 0), (0, 0.8, -0.6)
      const float f[9] = {1, 0, 0, 0, 0.8f, 0.6f, 0, -0.6f, 0.8f};
      for (int n = 1; n <= 9; ++n) frames(n, k) = f[n - 1];
    }
    p.nsheets = 2;
    // FinPanels points into the arrays of this same object, so a copied Panels would still refer
    // to the arrays of the source.
    p.KP = &KP, p.NP = &NP, p.flag = &flag, p.points = &pts, p.frames = &frames;
  }
};

TEST(Haifin, EqualDistancesTakeTheEarlierPanelAndTheFrameIsRightHanded) {
  Panels s;
  const float P[6] = {-1, 0, 0, 1, 0, 0};  // middle (0, 0, 0): panels 4 and 5 at distance 2
  // Layout of the result: panel number, mirror flag, then e1, the normal and e3 with three values
  // each.
  float out[11];
  regulators = {};
  Haifin(s.p, P, out);
  // The squared distances of panels 4 and 5 are both 1 + 1 = 2. A later panel must be strictly
  // closer to replace the earlier one.
  EXPECT_EQ(out[0], 4.0f);
  EXPECT_EQ(out[1], 0.0f);
  // n' = -(0, 0.6, 0.8); e3 = d x n' / |.|; e1 = n' x e3
  const float n[3] = {0, -0.6f, -0.8f};
  EXPECT_FLOAT_EQ(out[5], n[0]);
  EXPECT_FLOAT_EQ(out[6], n[1]);
  EXPECT_FLOAT_EQ(out[7], n[2]);
  // The fin runs along (2, 0, 0), so the cross product has length 2 before it is divided by its
  // length.
  const float e3[3] = {0, 0.8f, -0.6f};  // (1,0,0) x (0,-0.6,-0.8)
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(out[8 + k], e3[k], 1e-6f);
  const float e1[3] = {1, 0, 0};
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(out[2 + k], e1[k], 1e-6f);
}

TEST(Haifin, AFinAtNegativeYOfAMirroredModelTakesTheStarboardPanelAndTheMirroredNormal) {
  Panels s;
  s.p.isym = 1;
  const float P[6] = {0, -3, 0, 0, -3, 1};  // middle (0, -3, 0.5), mirrored to (0, 3, 0.5)
  float out[11];
  regulators = {};
  Haifin(s.p, P, out);
  // The mirrored middle is 0.5 above panel 6, squared distance 0.25, against 5.25 for panels 4 and
  // 5.
  EXPECT_EQ(out[0], 6.0f);
  EXPECT_EQ(out[1], 1.0f);
  EXPECT_FLOAT_EQ(out[5], 0.0f);
  // Of the panel normal (0, 0.6, 0.8) only y changes sign for a mirrored fin; without mirroring
  // all components do, as the last check shows.
  EXPECT_FLOAT_EQ(out[6], -0.6f);
  EXPECT_FLOAT_EQ(out[7], 0.8f);
  // without the symmetry flag the same fin is not mirrored
  s.p.isym = 0;
  Haifin(s.p, P, out);
  EXPECT_EQ(out[1], 0.0f);
  EXPECT_FLOAT_EQ(out[7], -0.8f);
}

TEST(Haifin, ThePointsMoveIntoTheShipFrameBeforeTheSearch) {
  Panels s;
  s.p.x0 = 2.0f;  // the model's points are shifted by 2 in x: the fin at x = 2 meets panel 6's x
  const float P[6] = {2, 2.5f, 0, 2, 3.5f, 0};
  float out[11];
  regulators = {};
  Haifin(s.p, P, out);
  // The middle (2, 3, 0) becomes (0, 3, 0) after x0 is subtracted, exactly the point of panel 6.
  EXPECT_EQ(out[0], 6.0f);
}

class LocateFin : public InScratchDir {
 protected:
  void SetUp() override {
    InScratchDir::SetUp();
    regulators = {};
  }
};

TEST_F(LocateFin, FillsTheHullFinsOnlyAndWritesTheSearchLogOnTheEcho) {
  Panels s;
  RegulatorsModule& m = regulators;
  m.NRS = 2;
  m.MODEL(1) = 441, m.MEMBER(1) = 1, m.NRP(1) = 8;
  m.MODEL(2) = 453, m.MEMBER(2) = 2, m.NRP(2) = 13;
  const float pts[2][6] = {{-1, 0, 0, 1, 0, 0}, {0, 2.5f, 0, 0, 3.5f, 0}};
  for (int j = 1; j <= 2; ++j)
    for (int k = 1; k <= 6; ++k) m.rp(2, j, k) = pts[j - 1][k - 1];
  // A marker in the slot where hull fins get their panel number; it must survive, because model
  // 441 is no hull fin.
  m.rp(1, 1, 19) = 77;
  ASSERT_EQ(open_text(REG_ECHO_UNIT, "echo.out"), 0);
  m.echo_unit = REG_ECHO_UNIT;
  const int st = run_until_stop([&] { LOCATE_FIN(s.p); });
  EXPECT_EQ(st, 0);
  EXPECT_EQ(m.rp(2, 1, 19), 4.0f);
  EXPECT_EQ(m.rp(2, 2, 19), 6.0f);
  // The eleven values of Haifin fill parameters 19 to 29, so the count grows from 13 to 29.
  EXPECT_EQ(m.NRP(2), 29);
  EXPECT_EQ(m.NRP(1), 8);
  EXPECT_EQ(m.rp(1, 1, 19), 77.0f);
  const std::vector<std::string> e = lines_of("echo.out");
  ASSERT_FALSE(e.empty());
  EXPECT_EQ(e.front(), " Enter Subroutine LOCATE_FIN");
  EXPECT_EQ(e.back(), " Exit from Subroutine LOCATE_FIN");
  const std::string text = slurp("echo.out");
  EXPECT_TRUE(contains(text, "    Spline Sheet Bypassed."));
  // first member: panel 4 improves on the start, panel 5 (equal) does not
  EXPECT_TRUE(contains(text, "  0.2000E+01     4     1.000000     1.000000     0.000000")) << text;
  // The search log has a line only for a panel that improves on the best so far.
  EXPECT_FALSE(contains(text, "  0.2000E+01     5"));
  EXPECT_TRUE(contains(text, " Middle point:           0.000000       0.000000       0.000000"));
}

TEST_F(LocateFin, AFinWithoutAQualifyingPanelIsRefusedWithItsMemberNumber) {
  Panels s;
  // The search accepts sheets with KP = 2 only, and now the model has none.
  s.KP(2) = 4;  // no hull sheet
  RegulatorsModule& m = regulators;
  m.NRS = 1;
  m.MODEL(1) = 451, m.MEMBER(1) = 2, m.NRP(1) = 13;
  const int st = run_with_listing("run.LIS", [&] { LOCATE_FIN(s.p); });
  EXPECT_EQ(st, 0);
  EXPECT_TRUE(contains(slurp("run.LIS"), "No hull panel found for the fin of regulation system")) << slurp("run.LIS");
  // The number is that of the first member that fails, not the member count 2.
  EXPECT_TRUE(contains(slurp("run.LIS"), "member            1")) << slurp("run.LIS");
}

// The input stage locates the hull fins on the run's panel model even without intermediate
// variables; the nearest-panel stage does not search again.
TEST_F(LocateFin, TheInputStageLocatesHullFinsWithoutIntermediateVariables) {
  Panels s;
  panel_model::Grid& g = panel_model::grid;
  g = {};
  g.npatch = 2;
  // The stage takes its panels from the shared grid rather than from an argument, so the test
  // model is put there.
  g.KP = s.KP, g.NP = s.NP, g.indom = s.flag, g.xct = s.pts, g.panel_frame = s.frames;
  spit("reg.dat", "T\n1 0\nx\n451 1 13\n0 2.5 0 0 3.5 0 1 1 0 0 0 1 0\n0\n");
  RegsinResult r;
  const int st = run_with_listing("run.LIS", [&] {
    ASSERT_EQ(open_text(REG_INPUT_UNIT, "reg.dat", true), 0);
    RegsinArgs a;
    a.grav = 1;
    regsin_stage(a, r);
    regulators.rp(1, 1, 19) = 5;  // a second search would put it back to 6
    write_nearest_panels(REG_OUTPUT_UNIT);
  });
  // The grid is shared as well; it is emptied before the checks so that no later test meets these
  // panels.
  g = {};
  EXPECT_EQ(st, -1) << slurp("run.LIS");
  EXPECT_EQ(r.nivs, 0);
  EXPECT_EQ(r.fin_count, 1);
  EXPECT_EQ(regulators.NRP(1), 29);
  // The marker 5 is still there, so write_nearest_panels did not repeat the search.
  EXPECT_EQ(regulators.rp(1, 1, 19), 5.0f);
  EXPECT_EQ(regulators.iv_unit, REG_OUTPUT_UNIT);
}

}  // namespace
}  // namespace kelvo::solver::test
