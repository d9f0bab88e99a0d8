// The panel-pressure file (one line of up to 100 pressures, continuation lines of 11 blanks and
// up to 100 more; none at t = 0; the dry panels only in a nonlinear run) and the node pressures
// of "totpres.scl" (area-weighted means of the touching panels, 0 where none touches).
#include <gtest/gtest.h>

#include <sstream>

#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "solver/files/pressure_files.hpp"
#include "solver/core/run_units.hpp"
#include "solver/core/messages.hpp"
#include "solver/core/tests/solver_fixture.hpp"

namespace kelvo::solver::test {
namespace {

// The pressure writers run on small made-up panel sets, and the exact text they leave in a scratch
// directory is checked. Panel pressures reach the file through an index table, while node
// pressures are first averaged from the panels and then written. Inputs are chosen so that the
// expected numbers are exact and can be compared as text or without a tolerance. The failure tests
// open an existing file read only and look for the stop message in the listing.
class PressureFiles : public InScratchDir {
 protected:
  // The tests here do not close their units themselves, so this keeps units 40 and 41 from staying
  // open into the next test.
  void TearDown() override {
    fio::close_all_units();
    InScratchDir::TearDown();
  }
};

// Returns the text of the fields from column first on, so the leading time or blanks are left out.
// A last piece shorter than width is dropped, which is why the line length is checked separately.
std::vector<std::string> fields(const std::string& line, std::size_t first, std::size_t width) {
  std::vector<std::string> v;
  for (std::size_t p = first; p + width <= line.size(); p += width) v.push_back(line.substr(p, width));
  return v;
}

// The two dry panels count only when ILIN is not 0: 99 wet panels give one line of 99 with ILIN 0,
// but 101 values on two lines with ILIN 3.
TEST_F(PressureFiles, OneLineOfAHundredPanelsAndTheContinuationOfTheHundredAndFirst) {
  struct Case {
    int npan, ndry, ilin;
    float t;
    std::vector<std::size_t> values;  // pressures on each line
  } cases[] = {{100, 0, 0, 1.0f, {100}},      {101, 0, 0, 1.0f, {100, 1}}, {250, 0, 0, 1.0f, {100, 100, 50}},
               {99, 2, 0, 1.0f, {99}},        {99, 2, 3, 1.0f, {100, 1}},  {101, 0, 0, 0.0f, {}}};
  for (const Case& c : cases) {
    const int n = c.npan + c.ndry;
    // The first five entries stay outside the table, so a writer that ignored the table would give
    // shifted values.
    FArray<float, 1> ptot(n + 5);
    std::vector<int> table(static_cast<std::size_t>(n));
    for (int i = 1; i <= n; ++i) {
      table[static_cast<std::size_t>(i - 1)] = i + 5;  // the panel-table index selects the entry
      ptot(i + 5) = static_cast<float>(i);
    }
    ASSERT_EQ(run_with_listing("grif.LIS", [&] {
      ASSERT_EQ(open_text(DEBUG_UNIT, "debug.log"), 0);
      ASSERT_EQ(open_text(40, "press.grif"), 0);
      WriteGrifArgs a;
      a.ILIN = c.ilin;
      // These values make the pressure factor 2 * 4 * 4 = 32 and the time factor sqrt(4 / 4) = 1.
      a.DENSITY = 2;
      a.GRAV = 4;
      a.L = 4;
      a.unit = 40;
      a.t = c.t;
      a.ptot = &ptot;
      a.table = table;
      a.npan_wet = c.npan;
      a.ndry = c.ndry;
      WRITE_GRIF(a);
    }), -1);
    const auto lines = lines_of("press.grif");
    ASSERT_EQ(lines.size(), c.values.size()) << c.npan << " " << c.ilin;
    // The count runs on over the line breaks, so a pressure lost or repeated at a continuation
    // shows up.
    int next = 1;
    for (std::size_t l = 0; l < lines.size(); ++l) {
      EXPECT_EQ(lines[l].size(), 11 + 13 * c.values[l]);
      if (l == 0) {
        EXPECT_EQ(lines[0].substr(0, 11), "      1.000");  // t sqrt(L/g)
      } else {
        EXPECT_EQ(lines[l].substr(0, 11), std::string(11, ' '));
      }
      // Equality is exact because the largest value, 32 * 250 = 8000, fits in the six printed
      // digits.
      for (const auto& f : fields(lines[l], 11, 13)) EXPECT_EQ(std::stod(f), 32.0 * next++) << f;
    }
    EXPECT_EQ(lines_of("debug.log"), std::vector<std::string>{" GRIF-file is not written"});
  }
}

// The arguments of one panel on the unit at time t.
WriteGrifArgs one_panel(const FArray<float, 1>& ptot, const std::vector<int>& table, float t) {
  // DENSITY, GRAV and L keep their defaults, with which time and pressure are written unscaled.
  // The result points to ptot, which must outlive it.
  WriteGrifArgs a;
  a.unit = 40;
  a.t = t;
  a.ptot = &ptot;
  a.table = table;
  a.npan_wet = 1;
  return a;
}

TEST_F(PressureFiles, TheLayoutOfOnePressure) {
  FArray<float, 1> ptot(1);
  // Seven digits go in and six are printed, so 123456.7 is rounded to 1.23457E+05.
  ptot(1) = 123456.7f;
  const std::vector<int> table = {1};
  ASSERT_EQ(run_with_listing("grif.LIS", [&] {
    ASSERT_EQ(open_text(40, "press.grif"), 0);
    WRITE_GRIF(one_panel(ptot, table, 2.5f));
  }), -1);
  EXPECT_EQ(lines_of("press.grif"), std::vector<std::string>{"      2.500  1.23457E+05"});
}

TEST_F(PressureFiles, AFailedPressureLineNamesTheFile) {
  spit("press.grif", "");
  FArray<float, 1> ptot(1);
  const std::vector<int> table = {1};
  const int s = run_with_listing("grif.LIS", [&] {
    ASSERT_EQ(open_text(40, "press.grif", true), 0);  // read only: the write fails
    WriteGrifArgs a = one_panel(ptot, table, 1.0f);
    a.FILEPR = fit("run_press", 200);
    WRITE_GRIF(a);
  });
  // Status 0 comes from the stop; a normal return would give -1.
  EXPECT_EQ(s, 0);
  EXPECT_NE(slurp("grif.LIS").find("ERROR: Not able to write data to unit: run_press"), std::string::npos);
}

// Panels 1 (area 1, pressure 2) and 2 (area 3, pressure 6) share node 2; panel 2 names node 5
// twice; node 6 lies on no panel.
struct TwoPanels {
  FArray<float, 1> ptot{2};
  FArray<int, 2> nodes{4, 2};
  std::vector<float> area = {1, 3};
  std::vector<int> table = {1, 2};
  TwoPanels() {
    ptot(1) = 2;
    ptot(2) = 6;
    const int n[2][4] = {{1, 2, 3, 4}, {2, 5, 5, 7}};
    for (int e = 1; e <= 2; ++e)
      for (int c = 1; c <= 4; ++c) nodes(c, e) = n[e - 1][c - 1];
  }
  // The arguments hold pointers to this object's arrays, so it must live until the call is done.
  ParnPressureArgs args(int unit) {
    ParnPressureArgs a;
    a.trace_number = 77;
    a.ptot = &ptot;
    a.nnodes = 7;
    a.panel_nodes = &nodes;
    a.area = area;
    a.table = table;
    a.unit = unit;
    return a;
  }
};

TEST_F(PressureFiles, NodePressuresAreAreaWeightedMeans) {
  TwoPanels p;
  // No file is open yet: the means are computed from the arrays alone.
  const std::vector<float> v = node_pressures(p.args(0));
  // Node 2 gets (1 * 2 + 3 * 6) / 4 = 5. Node 5 stays at 6 though panel 2 names it twice, since a
  // repeated weight cancels in the mean: (18 + 18) / 6.
  EXPECT_EQ(v, (std::vector<float>{2, 5, 2, 2, 6, 0, 6}));
  ASSERT_EQ(run_with_listing("parn.LIS", [&] {
    ASSERT_EQ(open_text(DEBUG_UNIT, "debug.log"), 0);
    ASSERT_EQ(open_text(41, "totpres.scl"), 0);
    WRITE_PARN_PRESSURES(p.args(41));
  }), -1);
  // Six values of 12 columns fill a line, so the seventh node starts a second one.
  EXPECT_EQ(lines_of("totpres.scl"), (std::vector<std::string>{" 0.20000E+01 0.50000E+01 0.20000E+01 0.20000E+01"
                                                               " 0.60000E+01 0.00000E+00",
                                                               " 0.60000E+01"}));
  const auto trace = lines_of("debug.log");
  ASSERT_EQ(trace.size(), 1u);
  // Reading word by word leaves the blanks before the number free; 77 is the trace_number set in
  // the arguments.
  std::istringstream s(trace[0]);
  std::string a, b, c, d;
  int n = 0;
  s >> a >> b >> c >> d >> n;
  EXPECT_EQ(a + " " + b + " " + c + " " + d, "Write pressures to PARN-file:");
  EXPECT_EQ(n, 77);
}

TEST_F(PressureFiles, AFailedFrameWriteStops) {
  spit("totpres.scl", "");
  TwoPanels p;
  const int s = run_with_listing("parn.LIS", [&] {
    ASSERT_EQ(open_text(DEBUG_UNIT, "debug.log"), 0);
    ASSERT_EQ(open_text(41, "totpres.scl", true), 0);
    WRITE_PARN_PRESSURES(p.args(41));
  });
  EXPECT_EQ(s, 0);
  EXPECT_NE(slurp("parn.LIS").find("ERROR: Not able to write into file."), std::string::npos);
}

}  // namespace
}  // namespace kelvo::solver::test
