// Mode geometry of the body points and the positions of points and body panels in a stage.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>

#include "panel_model/kinematics.hpp"
#include "panel_model/modes.hpp"
#include "panel_model/panel_model.hpp"
#include "panel_model/tests/listing_capture.hpp"
#include "platform/team.hpp"

namespace pm = kelvo::panel_model;
namespace lc = listing_capture;
using kelvo::FArray;
using V3 = std::array<float, 3>;

namespace {

constexpr int NTOT = 18, NSLOT = 24, NPAN = 8, NNODE = 8;

struct BodyPanel {
  V3 q, n;
  float area;
};

// Sheet 1: hull (KP 2, MP 1), 3 x 3 coefficients, its panel at unknown 5, nodes 1..4.
// Sheet 2: free surface, 3 x 3, its panel at unknown 14, nodes 5..8. Body panel 1 is the hull
// panel; body panels 2..7 sit on the slots 19..24 behind the sheets; body slot 8 has no point.
const BodyPanel PANELS[7] = {
    {{1.0f, 0.5f, -2.0f}, {0, 0, -1}, 4.0f},    // horizontal
    {{2.0f, 1.0f, -1.0f}, {0.6f, 0, 0.8f}, 1.0f}, // inclined, |nz| largest
    {{0.5f, -1.0f, -0.5f}, {0.28f, 0.96f, 0}, 0.25f},  // |ny| largest
    {{3.0f, 0.2f, -0.3f}, {-1, 0, 0}, 0.5f},     // |nx| largest
    {{1.5f, 0.0f, -1.0f}, {0, 0, 0}, 1.0f},      // no normal
    {{0.7f, 0.3f, 0.4f}, {1, 0, 0}, 0.0f},       // collapsed dry panel: normal (1, 0, 0), no area
    {{2.5f, 0.5f, 0.5f}, {0, -1, 0}, 2.0f},
};

void build(pm::Grid& g, int nmot = 6, int isym = 0) {
  pm::GridDims d;
  d.nmot = nmot;
  d.isym = isym;
  d.maxsh = 2;
  d.maxn = NNODE + 4;
  d.ntot = NTOT;
  d.npan_dry = 6;
  d.npan = NPAN;
  pm::allocate_grid(g, d);
  g.npatch = 2;
  g.ntot = NTOT;
  g.isym = isym;
  for (int s = 1; s <= 2; ++s) {
    g.NP1(s) = 3;
    g.NP2(s) = 3;
    g.NP(s) = 9;
    g.KP(s) = s == 1 ? 2 : 3;
    g.MP(s) = s == 1 ? 1 : 0;
  }
  pm::BUILD_INDOM(2, g.NP1, g.NP2, g.indom);
  const int base = (isym == 1 ? 2 : 1) * NTOT;  // the dry slots follow the mirror half
  const int slot[7] = {5, base + 1, base + 2, base + 3, base + 4, base + 5, base + 6};
  for (int k = 1; k <= 7; ++k) {
    const int p = slot[k - 1];
    g.body_point_index(k) = p;
    g.body_panel_index(k) = k;
    for (int d3 = 1; d3 <= 3; ++d3) {
      g.xct(d3, p) = PANELS[k - 1].q[d3 - 1];
      g.nvec(d3, p) = PANELS[k - 1].n[d3 - 1];
    }
    g.panel_moments(1, p) = PANELS[k - 1].area;
  }
  g.body_point_index(8) = -1;
  g.xct(1, 14) = 4.0f;  // the free-surface collocation point
  g.xct(2, 14) = 2.0f;
  g.nbody = 1;
  for (int j = 1; j <= NNODE + 4; ++j) {
    g.grid_nodes(1, j) = static_cast<float>(j);
    g.grid_nodes(3, j) = -0.5f;
  }
}

V3 cross(const V3& a, const V3& b) { return pm::VCROSS(a, b); }

}  // namespace

TEST(CalcDxctVelDvel, RigidModesMoveAndTurnTheNormalAsRotationsDo) {
  pm::Grid g;
  build(g);
  pm::KinematicsModule km;
  pm::allocate_kinematics(km, 6, NSLOT, NPAN, NNODE);
  const auto o = lc::run([&](int lu) { pm::CALC_DXCT_VEL_DVEL(6, NSLOT, NPAN, lu, 2, NNODE, 3, g, km); });
  ASSERT_FALSE(o.stopped);
  const V3 axis[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int k : {1, 2, 3, 4, 7}) {
    const BodyPanel& b = PANELS[k - 1];
    const int p = g.body_point_index(k);
    for (int m = 1; m <= 3; ++m) {
      EXPECT_FLOAT_EQ(g.nvec(m, p), b.n[m - 1]) << "panel " << k << " mode " << m;
      for (int d = 1; d <= 3; ++d) {
        EXPECT_EQ(km.dxct(d, m, p), d == m ? 1.0f : 0.0f);
        EXPECT_NEAR(km.dnvec(d, m, p), 0.0f, 1e-6f) << "translations do not turn the normal";
      }
    }
    for (int m = 4; m <= 6; ++m) {
      const V3 turned = cross(axis[m - 4], b.n);  // a unit rotation turns n by axis x n
      const V3 moved = cross(axis[m - 4], b.q);
      float along = 0;
      for (int d = 1; d <= 3; ++d) {
        EXPECT_NEAR(km.dnvec(d, m, p), turned[d - 1], 2e-5f) << "panel " << k << " mode " << m << " d " << d;
        EXPECT_FLOAT_EQ(km.dxct(d, m, p), moved[d - 1]);
        along += b.n[d - 1] * moved[d - 1];
      }
      EXPECT_NEAR(g.nvec(m, p), along, 1e-6f);
      EXPECT_EQ(g.body_nvec(m, k), g.nvec(m, p));
    }
    EXPECT_EQ(g.body_area(k), b.area);
    EXPECT_EQ(g.body_centroid(1, k), b.q[0]);
  }
  // the panel without a normal: zero mode data and six warning lines naming it
  const int bad = g.body_point_index(5);
  for (int m = 1; m <= 6; ++m) {
    EXPECT_EQ(g.nvec(m, bad), 0.0f);
    EXPECT_EQ(km.dxct(3, m, bad), 0.0f);
  }
  EXPECT_EQ(g.body_area(5), 0.0f);
  EXPECT_TRUE(lc::has(o, " Warning detected in: CALC_DXCT_VEL_DVEL\n No normal vector defined for panel:\n"
                         " j   =           22\n ip  =            5\n"))
      << o.text;
  EXPECT_TRUE(lc::has(o, " xct =    1.50000000       0.00000000      -1.00000000    \n")) << o.text;
  // the collapsed panel has nothing to turn; the slot without a point gets zero copies
  const int flat = g.body_point_index(6);
  for (int m = 1; m <= 6; ++m)
    for (int d = 1; d <= 3; ++d) EXPECT_EQ(km.dnvec(d, m, flat), 0.0f);
  EXPECT_FLOAT_EQ(g.nvec(1, flat), 1.0f);
  EXPECT_EQ(g.body_area(8), 0.0f);
  EXPECT_EQ(g.body_centroid(2, 8), 0.0f);
}

TEST(CalcDxctVelDvel, FlexibleModeOfTheNodesAndTheNormals) {
  pm::modes = {};
  pm::ShapeRecord shape;
  shape.type = "z(x)      ";
  shape.x = {0.0f, 10.0f};
  shape.w = {0.0f, 10.0f};  // w = x: the surface tilts by one unit per unit amplitude
  pm::modes.SHAPE_TABLE = {shape};
  pm::Grid g;
  build(g, 7);
  pm::KinematicsModule km;
  pm::allocate_kinematics(km, 7, NSLOT, NPAN, NNODE + 4);
  for (float& v : km.node_dxct) v = 9.0f;
  (void)lc::run([&](int lu) { pm::CALC_DXCT_VEL_DVEL(7, NSLOT, NPAN, lu, 2, NNODE + 2, 3, g, km); });
  // horizontal panel (0, 0, -1): the deflection x z-hat turns it by (1, 0, 0)
  const int p = g.body_point_index(1);
  EXPECT_NEAR(km.dnvec(1, 7, p), 1.0f, 1e-5f);
  EXPECT_NEAR(km.dnvec(3, 7, p), 0.0f, 1e-6f);
  EXPECT_FLOAT_EQ(km.dxct(3, 7, p), 1.0f);
  EXPECT_FLOAT_EQ(g.nvec(7, p), -1.0f);
  // nodes: hull sheet shaped, free-surface sheet zero, then the dry nodes up to the count
  for (int j = 1; j <= 4; ++j) EXPECT_FLOAT_EQ(km.node_dxct(3, 7, j), static_cast<float>(j));
  for (int j = 5; j <= 8; ++j) EXPECT_EQ(km.node_dxct(3, 7, j), 0.0f);
  EXPECT_FLOAT_EQ(km.node_dxct(3, 7, 10), 10.0f);
  EXPECT_EQ(km.node_dxct(3, 7, 11), 9.0f);  // beyond the node count
  pm::modes = {};
}

TEST(BodyDisplacements, LinearRunShiftsByTheReferencePointOnly) {
  pm::Grid g;
  build(g);
  pm::KinematicsModule km;
  pm::allocate_kinematics(km, 6, NSLOT, NPAN, NNODE);
  km.body_pos.fill(5.0f);
  FArray<float, 2> sdis(5, 6);
  sdis.fill(0.3f);
  const float x0[5] = {0, 0, 0, 0, 2.5f}, y0[5] = {0, 0, 0, 0, 1.0f};
  const float eul[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  pm::BodyMotion m{&sdis, x0, y0, eul, 5};
  pm::BODY_DISPLACEMENTS(6, 1, 6, m, 0, NSLOT, 2, NPAN, g, km);
  EXPECT_FLOAT_EQ(km.xct_pos(1, 5), 1.0f + 2.5f);
  EXPECT_FLOAT_EQ(km.xct_pos(2, 5), 0.5f);
  EXPECT_FLOAT_EQ(km.xct_pos(1, 14), 4.0f + 2.5f);
  EXPECT_FLOAT_EQ(km.body_pos(1, 1), 3.5f);
  EXPECT_EQ(km.body_pos(1, 2), 0.0f);  // dry body panels are not positioned
  EXPECT_EQ(km.xct_pos(1, 19), 0.0f);
  EXPECT_EQ(km.xct_pos(1, 1), 0.0f);  // border-ring unknowns have no point
}

TEST(BodyDisplacements, NonlinearRunMovesBodyAndTurnsTheFreeSurfaceByTheYaw) {
  pm::Grid g;
  build(g, 7);
  pm::KinematicsModule km;
  pm::allocate_kinematics(km, 7, NSLOT, NPAN, NNODE);
  const float zero[5] = {0, 0, 0, 0, 0};
  const float ident[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  FArray<float, 2> sdis(5, 7);
  // zero motion: every listed point stays where it is
  pm::BodyMotion still{&sdis, zero, zero, ident, 5};
  pm::BODY_DISPLACEMENTS(7, 1, 6, still, 3, NSLOT, 2, NPAN, g, km);
  for (int k = 1; k <= 7; ++k)
    for (int d = 1; d <= 3; ++d) EXPECT_EQ(km.body_pos(d, k), g.xct(d, g.body_point_index(k))) << k;
  EXPECT_EQ(km.xct_pos(1, 14), 4.0f);
  EXPECT_EQ(km.xct_pos(2, 14), 2.0f);

  // yaw 90 degrees with a translation; a flexible deflection of the body point first
  const float q = 3.1415925f / 2;
  sdis(5, 1) = 1.0f;
  sdis(5, 2) = 2.0f;
  sdis(5, 3) = -0.5f;
  sdis(5, 6) = q;
  sdis(5, 7) = 0.25f;
  km.dxct(3, 7, 5) = 2.0f;  // deflection of the hull point per unit amplitude
  const float x0[5] = {0, 0, 0, 0, 10.0f}, y0[5] = {0, 0, 0, 0, 20.0f};
  const float yaw[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};  // columns of Rz(90)
  pm::BodyMotion m{&sdis, x0, y0, yaw, 5};
  pm::BODY_DISPLACEMENTS(7, 1, 6, m, 3, NSLOT, 2, NPAN, g, km);
  // free-surface point (4, 2, 0) -> (-2, 4, 0) + (11, 22)
  EXPECT_NEAR(km.xct_pos(1, 14), 9.0f, 1e-5f);
  EXPECT_NEAR(km.xct_pos(2, 14), 26.0f, 1e-5f);
  // hull point (1, 0.5, -2 + 0.5) -> (-0.5, 1, -1.5) + (11, 22, -0.5)
  EXPECT_NEAR(km.body_pos(1, 1), 10.5f, 1e-5f);
  EXPECT_NEAR(km.body_pos(2, 1), 23.0f, 1e-5f);
  EXPECT_NEAR(km.body_pos(3, 1), -2.0f, 1e-5f);
  EXPECT_EQ(km.xct_pos(3, 5), km.body_pos(3, 1));
}

TEST(BodyDisplacements, MirrorHalfOfAHalfModel) {
  pm::Grid g;
  build(g, 6, 1);
  const int nslot = static_cast<int>(g.nslot);
  pm::KinematicsModule km;
  pm::allocate_kinematics(km, 6, nslot, NPAN, NNODE);
  FArray<float, 2> sdis(5, 6);
  const float x0[5] = {0, 0, 0, 0, 2.0f}, y0[5] = {0, 0, 0, 0, 0.0f};
  const float eul[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  pm::BodyMotion m{&sdis, x0, y0, eul, 5};
  // linear run: the mirror point p + ntot at (x + x0, -y, z)
  pm::BODY_DISPLACEMENTS(6, 1, 6, m, 0, nslot, 2, NPAN, g, km);
  EXPECT_FLOAT_EQ(km.xct_pos(1, 14 + NTOT), 6.0f);
  EXPECT_FLOAT_EQ(km.xct_pos(2, 14 + NTOT), -2.0f);
  EXPECT_FLOAT_EQ(km.xct_pos(2, 5 + NTOT), -0.5f);
  // nonlinear run with a yaw of 90 degrees: the mirror free-surface point (4, -2, 0) turns to
  // (2, 4, 0)
  sdis(5, 6) = 3.1415925f / 2;
  pm::BODY_DISPLACEMENTS(6, 1, 6, m, 3, nslot, 2, NPAN, g, km);
  EXPECT_NEAR(km.xct_pos(1, 14 + NTOT), 2.0f + 2.0f, 1e-5f);
  EXPECT_NEAR(km.xct_pos(2, 14 + NTOT), 4.0f, 1e-5f);
  EXPECT_EQ(km.xct_pos(1, 5 + NTOT), 0.0f);  // body points move through the body list only
}

// A large model (two sheets of 30 x 21 coefficients, 600 body and 100 dry panels, a flexible
// mode): the positions formed by a stage's team are those of one thread, in a linear and a
// nonlinear run, on a full and a half model.
TEST(BodyDisplacements, PositionsOnTheTeamGiveTheBitsOfOneThread) {
  constexpr int n1 = 30, n2 = 21, np = n1 * n2, ntot = 2 * np, nbody = 600, ndry = 100, nmot = 7;
  for (const int isym : {0, 1})
    for (const int ilin : {0, 3}) {
      pm::Grid g;
      pm::GridDims d;
      d.nmot = nmot;
      d.isym = isym;
      d.maxsh = 2;
      d.maxn = 8;
      d.ntot = ntot;
      d.npan_dry = ndry;
      d.npan = nbody + ndry;
      pm::allocate_grid(g, d);
      g.npatch = 2;
      g.ntot = ntot;
      g.isym = isym;
      for (int s = 1; s <= 2; ++s) {
        g.NP1(s) = n1;
        g.NP2(s) = n2;
        g.NP(s) = np;
        g.KP(s) = s == 1 ? 2 : 3;
        g.MP(s) = s == 1 ? 1 : 0;
      }
      pm::BUILD_INDOM(2, g.NP1, g.NP2, g.indom);
      unsigned seed = 99u;
      auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
      };
      for (auto& v : g.xct) v = 5.0f * next();
      // the body panels on the hull's points (on the half model some share a point: those
      // panels are then positioned one after the other), the dry ones on the slots behind the
      // sheets
      const int base = (isym == 1 ? 2 : 1) * ntot;
      for (int k = 1; k <= nbody; ++k) g.body_point_index(k) = (k * (isym == 1 ? 7 : 11)) % np + 1;
      for (int k = 1; k <= ndry; ++k) g.body_point_index(nbody + k) = base + k;
      g.nbody = nbody;
      const int nslot = static_cast<int>(g.xct.extent(2));
      pm::KinematicsModule alone, staged;
      pm::allocate_kinematics(alone, nmot, nslot, nbody + ndry, 8);
      for (auto& v : alone.dxct) v = next();
      for (auto* a : {&alone.body_pos, &alone.xct_pos})
        for (auto& v : *a) v = 9.0f;
      staged = alone;
      FArray<float, 2> sdis(5, nmot);
      for (auto& v : sdis) v = 0.2f * next();
      const float x0[5] = {0, 0, 0, 0, 2.5f}, y0[5] = {0, 0, 0, 0, -1.0f};
      const float c = std::cos(0.3f), sn = std::sin(0.3f);
      const float eul[9] = {c, sn, 0, -sn, c, 0, 0, 0, 1};
      const pm::BodyMotion m{&sdis, x0, y0, eul, 5};
      pm::BODY_DISPLACEMENTS(nmot, nbody, ndry, m, ilin, nslot, 2, nbody + ndry, g, alone);
      kelvo::team::run_stage(4, [&] {
        pm::BODY_DISPLACEMENTS(nmot, nbody, ndry, m, ilin, nslot, 2, nbody + ndry, g, staged, 4);
      });
      const std::string what = "isym " + std::to_string(isym) + " ilin " + std::to_string(ilin);
      EXPECT_EQ(std::memcmp(alone.body_pos.data(), staged.body_pos.data(), alone.body_pos.size() * sizeof(float)), 0)
          << what;
      EXPECT_EQ(std::memcmp(alone.xct_pos.data(), staged.xct_pos.data(), alone.xct_pos.size() * sizeof(float)), 0)
          << what;
    }
}
