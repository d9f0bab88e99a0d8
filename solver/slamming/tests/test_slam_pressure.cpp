// Panel pressures of a section in the run's two slamming arrays, the nearest sheet node of each
// section, and the refusal of sections without one under the free-surface correction.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panel_model/modes.hpp"
#include "platform/stop.hpp"
#include "solver/slamming/slam_pressure.hpp"
#include "solver/core/tests/solver_fixture.hpp"

namespace kelvo::solver {
namespace {

// A list of one panel at centroid (2, 1, -1) with the given values, body panel ipan.
SlamPanelList one_panel(int ipan, double cs, double psi, double p0 = 0, double p1 = 0) {
  SlamPanelList l;
  l.nmot = 6;
  l.npan_box = 1;
  l.panels.resize(1);
  SlamPanel& r = l.panels(1);
  // ipan is the column the routines write in p_slam and a_slam; it differs from the panel's place
  // in this list, which is 1.
  r.ipan = ipan;
  r.centroid[0] = 2, r.centroid[1] = 1, r.centroid[2] = -1;
  r.cs = cs, r.psi = psi, r.p_pulse0 = p0, r.p_pulse1 = p1;
  r.p_mode.resize(6);
  return l;
}

TEST(SlamPanelPressure, BasicOptionTable) {
  // The mode tables are global, so a shape left by another test would still be there without this
  // reset.
  panel_model::modes = {};
  // psi = 0.5, acc_lin(3) = 1, acc_rest(3) = 0.4: psi a_z = 0.7, psi acc_rest = 0.2
  struct Case {
    const char* name;
    double cs, vr;
    float pmax;
    double p;
  };
  // In the first row t = 0.5 * 4 * 2 - 0.7 = 3.3, and adding psi acc_lin = 0.5 gives 3.8. The cap
  // acts on t before that addition: 1 + 0.5 = 1.5, so that with a_slam(3) acc_lin(3) = -0.5 the
  // total pressure comes back to the cap. In the last row t = 0.2 - 0.7 = -0.5, and the velocity
  // term drops out as it does when leaving, which gives -0.7 + 0.5 = -0.2.
  const Case cases[] = {
      {"entering", 2, -2, 100, 4 - 0.2},                 // 0.5 vr^2 Cs - psi acc_rest
      {"entering, capped", 2, -2, 1, 1 + 0.5},           // PRS_SLAM_MAX + psi acc_lin
      {"negative Cs", -2, -2, 100, -0.2},
      {"leaving", 2, 2, 100, -0.2},
      {"leaving, above the cap", 2, 2, 1, -0.2},
      {"entering slowly: t < 0", 0.1, -2, 100, -0.2},
  };
  for (const auto& c : cases) {
    SlamPanelList l = one_panel(2, c.cs, 0.5);
    FArray<float, 1> p_slam(3);
    FArray<float, 2> a_slam(6, 3);
    // No case yields -9, so an entry that still holds it was not written.
    p_slam.fill(-9);
    a_slam.fill(-9);
    SLAM_PANEL_PRESSURE(l, {0, 0, 0.4}, {0, 0, 1}, {0.3, 0.1, c.vr}, p_slam, a_slam, c.pmax);
    EXPECT_NEAR(l.panels(1).p_cs, c.p, 1e-12) << c.name;
    EXPECT_FLOAT_EQ(p_slam(2), static_cast<float>(c.p)) << c.name;
    // -psi times the vertical shape of each mode at (2, 1, -1): heave 1, roll y, pitch -x
    const float a[6] = {0, 0, -0.5f, -0.5f, 1, 0};
    for (int k = 1; k <= 6; ++k) {
      EXPECT_FLOAT_EQ(a_slam(k, 2), a[k - 1]) << c.name << " mode " << k;
      EXPECT_EQ(a_slam(k, 1), -9.0f) << c.name << " panel outside the list untouched";
    }
    EXPECT_EQ(p_slam(3), -9.0f) << c.name;
  }
}

TEST(SlamPanelPressure, FlexibleModeAndPulseOption) {
  panel_model::modes = {};
  panel_model::ShapeRecord s;
  s.type = "z(x)      ";
  s.x = {0, 4};
  s.w = {0, 2};  // w(2) = 1
  panel_model::modes.SHAPE_TABLE.push_back(s);
  SlamPanelList l = one_panel(1, 0, 0.5, 3.5, -2);
  l.nmot = 7;
  // p_mode needs one entry per mode, so it grows together with nmot.
  l.panels(1).p_mode.resize(7);
  FArray<float, 1> p_slam(1);
  FArray<float, 2> a_slam(7, 1);
  SLAM_PANEL_PRESSURE(l, {0, 0, 0}, {0, 0, 0}, {0, 0, -1}, p_slam, a_slam, 100);
  EXPECT_FLOAT_EQ(a_slam(7, 1), -0.5f);
  // The same arrays are passed again on purpose: the pulse values replace the basic ones. Heave
  // must read -2, where a sum would give -0.5 - 2 = -2.5.
  SLAM_PANEL_PRESSURE_PULSE(l, p_slam, a_slam);
  EXPECT_FLOAT_EQ(p_slam(1), 3.5f);
  const float a[7] = {0, 0, -2, -2, 4, 0, -2};  // m_k,z P1
  for (int k = 1; k <= 7; ++k) EXPECT_FLOAT_EQ(a_slam(k, 1), a[k - 1]) << k;
  panel_model::modes = {};
}

TEST(SlamPanelPressure, LaterSectionWinsOnASharedPanel) {
  panel_model::modes = {};
  FArray<float, 1> p_slam(2);
  FArray<float, 2> a_slam(6, 2);
  SlamPanelList first = one_panel(2, 2, 0.5), second = one_panel(2, 0, 0);  // above its surface
  SLAM_PANEL_PRESSURE(first, {0, 0, 0.4}, {0, 0, 1}, {0, 0, -2}, p_slam, a_slam, 100);
  // The first section leaves 4 - 0.2 = 3.8 here; without this check the zeros below could pass on
  // an array that was never filled.
  ASSERT_NE(p_slam(2), 0.0f);
  SLAM_PANEL_PRESSURE(second, {0, 0, 0.4}, {0, 0, 1}, {0, 0, -2}, p_slam, a_slam, 100);
  EXPECT_EQ(p_slam(2), 0.0f);
  for (int k = 1; k <= 6; ++k) EXPECT_EQ(a_slam(k, 2), 0.0f) << k;
}

// Three sheets: a free-surface sheet of 2 x 2 nodes (1..4), a wet hull sheet of 1 x 2 nodes (5, 6)
// and a dry hull sheet of one node (7); S = 7.
struct Sheets {
  FArray<int, 1> c1{3}, c2{3}, kind{3}, wet{3};
  FArray<float, 2> nodes{3, 9};
  Sheets() {
    // Each row is c1, c2, kind, wet. A sheet has (c1 - 1)(c2 - 1) nodes, numbered on from the
    // sheet before: 4 + 2 + 1 = 7.
    const int t[3][4] = {{3, 3, 1, 0}, {2, 3, 2, 1}, {2, 2, 2, 0}};
    for (int s = 1; s <= 3; ++s) c1(s) = t[s - 1][0], c2(s) = t[s - 1][1], kind(s) = t[s - 1][2], wet(s) = t[s - 1][3];
    const float xyz[9][3] = {{0, 5, 0}, {10, 5, 0}, {0, 8, 0}, {10, 8, 0}, {-19, 1, -1},
                             {-19, 1.1f, -1}, {-20, 1, -1}, {-19, 1, -1}, {-19, 1, -1}};  // 8, 9: no sheet nodes
    for (int m = 1; m <= 9; ++m)
      for (int i = 1; i <= 3; ++i) nodes(i, m) = xyz[m - 1][i - 1];
  }
  // The tables hold pointers into this object, which must outlive them.
  SheetTables tables() const { return {3, &c1, &c2, &kind, &wet, &nodes}; }
};

TEST(SlamSheetNodes, NearestNodeMirrorNodeAndWetHullSheetsLeftOut) {
  const Sheets sh;
  struct Case {
    const char* name;
    float x, y, z;
    int index;
  };
  // The first query lies exactly on node 5 and on the spare entries 8 and 9, yet the answer is
  // node 7, one unit away: wet hull sheets are skipped and the search ends at S. A port point is
  // matched by its mirror image and gets S added, so y = -5.5 finds node 2 and returns 9.
  const Case cases[] = {
      {"starboard, on a wet hull node", -19, 1, -1, 7},
      {"starboard, near a free-surface node", 9, 5.5f, 0, 2},
      {"port: the mirror number", 9, -5.5f, 0, 7 + 2},
      {"on the centre plane: starboard", 0, 0, 0, 1},
      {"tie between nodes 1 and 2: the first", 5, 5, 0, 1},
      {"farther than 1000: the entry stays", 5000, 0, 0, -1},
  };
  const int n = static_cast<int>(std::size(cases));
  FArray<float, 1> x(n), y(n), z(n);
  FArray<int, 1> index(n);
  index.fill(-1);
  for (int i = 1; i <= n; ++i) x(i) = cases[i - 1].x, y(i) = cases[i - 1].y, z(i) = cases[i - 1].z;
  NEAREST_SHEET_NODES(n, x, y, z, index, sh.tables());
  for (int i = 1; i <= n; ++i) EXPECT_EQ(index(i), cases[i - 1].index) << cases[i - 1].name;
}

struct SheetRefusal : test::InScratchDir {};

TEST_F(SheetRefusal, SectionWithoutSheetNodeIsRefusedUnderTheSurfaceCorrection) {
  FArray<int, 1> near(3);
  // 0 marks a section without a node; 9 is above S = 7, a mirror number, and is accepted.
  near(1) = 4, near(2) = 0, near(3) = 9;
  // run_with_listing gives -1 when the call returns and the stop status when it stops. With the
  // last argument 0 the missing node is tolerated.
  EXPECT_EQ(test::run_with_listing("a.LIS", [&] { refuse_sections_without_sheet_node(6, near, 0); }), -1);
  EXPECT_EQ(test::run_with_listing("b.LIS", [&] { refuse_sections_without_sheet_node(6, near, 1); }), 0);
  EXPECT_NE(test::slurp("b.LIS").find(" ERROR: Error detected in GET_SLAMMING\n"
                                      " No free-surface or dry sheet node within 1000 length units of slamming section "
                                      "           2\n"),
            std::string::npos)
      << test::slurp("b.LIS");
  // With the gap filled the same call returns, so the 0 alone caused the stop.
  near(2) = 1;
  EXPECT_EQ(test::run_with_listing("c.LIS", [&] { refuse_sections_without_sheet_node(6, near, 1); }), -1);
}

TEST(SlamGamma, PowersOfThePenetration) {
  EXPECT_EQ(SLAM_GAMMA_COUNT(), 3);
  EXPECT_EQ(gamma_r8(1, 0.0), 1.0);
  EXPECT_EQ(gamma_r8(1, 7.0), 1.0);
  EXPECT_EQ(gamma_r8(2, 0.5), 0.5);
  // The power is the index less one: (-0.5)^3 = -0.125. Index 4 lies beyond the count of 3 and is
  // still evaluated.
  EXPECT_EQ(gamma_r8(4, -0.5), -0.125);
}

}  // namespace
}  // namespace kelvo::solver
