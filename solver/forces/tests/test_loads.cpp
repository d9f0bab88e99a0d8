// Sectional loads: the half-open boxes, the lever rules with the shear height, boxes that
// share a bound, the summation against a plain pass over all panels, the derived kinds and the
// total, the auxiliary-force table in time, inertia and gravity, the waterline wedge, the trace
// line, the slender-element hook and the trimmed frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "input/body_mass.hpp"
#include "input/inslv.hpp"
#include "input/mass_inp.hpp"
#include "panel_model/rigid_body.hpp"
#include "solver/core/arrays.hpp"
#include "solver/core/force_context.hpp"
#include "solver/core/messages.hpp"
#include "solver/forces/loads.hpp"
#include "panel_model/tests/tvg_fixture.hpp"
#include "solver/forces/tests/loads_rig.hpp"
#include "solver/core/tests/solver_fixture.hpp"

namespace kelvo::solver::test {
namespace {

constexpr float kBig = 3.4028235e38f;

TEST(LoadBoxes, EachIntervalIsOpenBelowAndClosedAbove) {
  const float box[6] = {0, 1, -2, 2, -3, 0};
  struct Case {
    float x, y, z;
    bool inside;
  } cases[] = {{0.5f, 0, -1, true},  {1, 0, -1, true},  {0, 0, -1, false}, {0.5f, 2, -1, true},
               {0.5f, -2, -1, false}, {0.5f, 0, 0, true}, {0.5f, 0, -3, false}, {1.0001f, 0, -1, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(BOX_CONTAINS(c.x, c.y, c.z, box), c.inside) << c.x << " " << c.y << " " << c.z;
    EXPECT_EQ(POINT_IN_BOX(c.x, c.y, c.z, box, {}), c.inside);
  }
  // the point is moved into the frame of the box first: origin 1 in x
  panel_model::MeshTransform shifted;
  shifted.x0 = 1.0f;
  EXPECT_FALSE(POINT_IN_BOX(0.5f, 0, -1, box, shifted));
  EXPECT_TRUE(POINT_IN_BOX(-0.5f, 0, -1, box, shifted));
  // a quarter turn about z: the body x axis is the box frame's y axis
  panel_model::MeshTransform turned;
  turned.angle_z = 1.5707964f;
  EXPECT_TRUE(POINT_IN_BOX(0, -0.5f, -1, box, turned) != POINT_IN_BOX(0, 0.5f, -1, box, turned));
}

TEST(Loads, APanelOnXmaxBelongsToTheBoxAndOneOnXminDoesNot) {
  LoadsRig r(1, 2);
  r.panel(1, 1.0f, 0.5f, -0.5f, 0, 1, 0, 1);
  r.ptot(1) = 2;
  r.set_box(1, 0, 1, -kBig, kBig, -kBig, kBig);
  r.set_box(2, 1, 2, -kBig, kBig, -kBig, kBig);
  r.run();
  EXPECT_EQ(r.k(2, 1, 8), -2.0f);
  EXPECT_EQ(r.k(2, 2, 8), 0.0f);
  EXPECT_EQ(r.totals(2, 1), -2.0f);
  EXPECT_EQ(r.totals(2, 2), 0.0f);
}

// A side force inside the box: its x-moment is taken about the shear height, its y- and
// z-moments about the cut point; the pressure of a panel and a rudder force follow the same rule.
TEST(Loads, MovingTheShearHeightChangesOnlyTheXMomentOfASideForce) {
  float at[2][2][6];
  const float heights[2] = {0.0f, 0.5f};
  for (int h = 0; h < 2; ++h) {
    LoadsRig r(1, 1);
    r.panel(1, 2, 0.5f, -1, 0, 1, 0, 2);  // F = A n = (0, 2, 0) at (2, 0.5, -1)
    r.ptot(1) = 3;
    r.c.IRUD = 1;
    r.rud_x(1) = 2;
    r.rud_y(1) = 0.5f;
    r.rud_z(1) = -1;
    r.rudders(1, 2) = 2;  // the same side force at the same point
    r.zs(1) = heights[h];
    r.run();
    for (int e = 1; e <= 6; ++e) {
      at[h][0][e - 1] = r.k(e, 1, 8);
      at[h][1][e - 1] = r.k(e, 1, 4);
    }
  }
  for (int kind = 0; kind < 2; ++kind) {
    const float p = kind == 0 ? 3.0f : 1.0f;
    // kind -= p (F; r x F) with the lever qz - zs in Mx: Mx = -(qz - zs) Fy
    EXPECT_FLOAT_EQ(at[0][kind][1], -2 * p);
    EXPECT_FLOAT_EQ(at[0][kind][3], -p * 2.0f);          // -(0 - (-1 - 0) 2) p
    EXPECT_FLOAT_EQ(at[1][kind][3], -p * 3.0f);          // -(0 - (-1 - 0.5) 2) p
    EXPECT_FLOAT_EQ(at[0][kind][5], -p * 4.0f);          // Mz = -(rx Fy) p
    for (int e : {0, 1, 2, 4, 5}) EXPECT_EQ(at[0][kind][e], at[1][kind][e]) << kind << " " << e;
  }
}

// Random panels with every pressure, dry panels, and point forces of every kind: fills the rig.
void fill_random(LoadsRig& r, int nwet, std::mt19937& gen) {
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  for (int i = 1; i <= r.npan; ++i) {
    float n[3] = {u(gen), u(gen), u(gen)};
    const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]) + 1e-3f;
    r.panel(i, 5 * u(gen), u(gen), -0.5f + 0.5f * u(gen), n[0] / len, n[1] / len, n[2] / len, 0.5f + 0.4f * u(gen));
    r.ptot(i) = u(gen);
    r.phyd(i) = u(gen);
    r.pfk(i) = u(gen);
    r.pgrw(i) = u(gen);
    for (int c = 1; c <= 15; ++c) r.pterm(5, i, c) = u(gen);
    for (int l = 1; l <= 4; ++l) r.pterm(l, i, 12) = 100.0f;  // only level 5 counts
  }
  for (int d = 1; d <= r.npan - nwet; ++d) {
    r.geo1(d) = u(gen);
    r.geo2(d) = u(gen);
  }
  for (int e = 1; e <= 6; ++e) {
    r.towing(e) = u(gen);
    r.viscous(e) = u(gen);
  }
  r.c.XMTN = 5 * u(gen);
  r.c.IRUD = 3;
  for (int j = 1; j <= 3; ++j) {
    r.rud_x(j) = 5 * u(gen);
    for (int e = 1; e <= 3; ++e) r.rudders(j, e) = u(gen);
  }
  r.c.NPROP = 2;
  for (int j = 1; j <= 2; ++j) {
    r.prop_x(j) = 5 * u(gen);
    for (int e = 1; e <= 3; ++e) r.props(e, j) = u(gen);
  }
  for (int j = 1; j <= 4; ++j) {
    r.spring_pts(j, 1) = 5 * u(gen);
    for (int e = 1; e <= 3; ++e) r.springs(e, j) = u(gen);
  }
  r.c.n_regulators = 2;
  for (int j = 1; j <= 2; ++j) {
    r.reg_pts(1, j) = 5 * u(gen);
    for (int e = 1; e <= 6; ++e) r.reg_forces(e, j) = u(gen);
  }
  r.faux.nfaux = 2;
  r.faux.nfaux_steps = 1;
  r.faux.faux_times.resize(1);
  r.faux.faux_times(1) = 0.0f;
  r.faux.faux_table.resize({1, 6}, {1, 2}, {1, 1});
  for (int j = 1; j <= 2; ++j) {
    r.faux.faux_points(1, j) = 5 * u(gen);
    for (int e = 1; e <= 6; ++e) r.faux.faux_table(e, j, 1) = u(gen);
  }
  r.wline.nseg = 6;
  r.wline.seg.resize(6);
  for (auto& s : r.wline.seg) {
    s.point[0] = 5 * u(gen);
    s.length = 0.3f;
    s.normal[0] = 0.6f;
    s.normal[1] = 0.8f;
    s.step_values[2] = u(gen);
  }
}

// Two boxes that share a bound add up, kind by kind, to the box that holds both.
TEST(Loads, AdjacentBoxesAddUpKindByKind) {
  for (const int ilin : {0, 3}) {
    LoadsRig r(60, 3, 12);
    std::mt19937 gen(7);
    fill_random(r, 60, gen);
    r.c.ILIN = ilin;
    r.c.GEOPRESS = r.c.INCLUDE_GREENWATER = true;
    r.c.waterline_loads = ilin == 0;
    for (int m = 1; m <= 3; ++m) {
      r.point(1, m) = 0.3f;
      r.point(3, m) = -0.2f;
      r.zs(m) = 0.1f;
    }
    r.set_box(1, -kBig, 0.7f, -kBig, kBig, -kBig, kBig);
    r.set_box(2, 0.7f, kBig, -kBig, kBig, -kBig, kBig);
    r.run();
    int nonzero = 0;
    for (int k = 1; k <= 40; ++k)
      for (int e = 1; e <= 6; ++e) {
        const float a = r.k(e, 1, k), b = r.k(e, 2, k), whole = r.k(e, 3, k);
        EXPECT_NEAR(a + b, whole, 2e-5f * (1 + std::fabs(a) + std::fabs(b))) << "ILIN " << ilin << " kind " << k
                                                                              << " component " << e;
        if (a != 0 && b != 0) ++nonzero;
      }
    EXPECT_GT(nonzero, 6 * 12) << ilin;  // most kinds take part
    EXPECT_EQ(r.k(1, 3, 39) != 0.0f, ilin == 0);
    EXPECT_EQ(r.k(1, 3, 27) != 0.0f, ilin == 3);
  }
}

// The candidates of each cut are summed in panel order: the same bits as a test of every panel
// against every box.
TEST(Loads, SumsEqualThoseOfAPassOverAllPanelsBitForBit) {
  const int n = 1500, ncut = 25;
  LoadsRig r(n, ncut);
  std::mt19937 gen(11);
  fill_random(r, n, gen);
  r.c.IBERNOULLI = 1;
  r.c.frame.angle_z = 0.3f;
  r.c.frame.angle_y = -0.1f;
  r.c.frame.x0 = 0.2f;
  std::uniform_real_distribution<float> u(-5.0f, 5.0f);
  for (int m = 1; m <= ncut; ++m) {
    float a = u(gen), b = u(gen);
    if (a > b) std::swap(a, b);
    r.set_box(m, m % 4 == 0 ? -kBig : a, m % 5 == 0 ? kBig : b, m % 3 == 0 ? 0.0f : -kBig, kBig, -kBig,
              m % 2 == 0 ? -0.4f : kBig);
    r.point(1, m) = a;
    r.zs(m) = 0.05f * static_cast<float>(m);
  }
  r.run();
  const int kinds[] = {8, 17, 14, 13, 18, 19, 21, 22, 31, 6, 16, 30};
  for (int m = 1; m <= ncut; ++m) {
    float ref[41][6] = {};
    float mx = 0;
    plain_panel_loads(r, m, ref, mx);
    for (int k : kinds)
      for (int e = 1; e <= 6; ++e) {
        std::uint32_t a, b;
        const float got = r.k(e, m, k);
        std::memcpy(&a, &got, 4);
        std::memcpy(&b, &ref[k][e - 1], 4);
        ASSERT_EQ(a, b) << "cut " << m << " kind " << k << " component " << e;
      }
    EXPECT_EQ(r.k(4, m, 5), mx) << m;
  }
}

// 20 = 21 + 22, 23 = 13 + 18 + 19 + 20, 25 = 26 - 24 with 24 always zero, 28 = 29 - 27; the
// total takes the springs only with LOAD_MOOR, and the user-library forces replace them.
TEST(Loads, DerivedKindsAndTheTotal) {
  struct Case {
    bool load_moor, dll;
  } cases[] = {{false, false}, {true, false}, {true, true}};
  for (const Case& cs : cases) {
    LoadsRig r(40, 1, 8);
    std::mt19937 gen(3);
    fill_random(r, 40, gen);
    r.c.ILIN = 3;
    r.c.GEOPRESS = true;
    r.c.LOAD_MOOR = cs.load_moor;
    r.c.dll_loads = cs.dll;
    r.c.NPOSDLL = 2;
    r.dll(2, 1) = 0.5f;
    r.dll(3, 2) = -0.25f;
    r.mass(3, 3, 1) = 2.0f;
    r.sacc(5, 3) = 0.5f;
    r.damp(1, 1, 1) = 0.3f;
    r.svel(5, 1) = 2.0f;
    r.run();
    if (!cs.dll) {
      EXPECT_NE(r.k(1, 1, 9), 0.0f) << "springs";
    }
    for (int e = 1; e <= 6; ++e) {
      EXPECT_EQ(r.k(e, 1, 20), r.k(e, 1, 21) + r.k(e, 1, 22));
      EXPECT_EQ(r.k(e, 1, 23), r.k(e, 1, 13) + r.k(e, 1, 18) + r.k(e, 1, 19) + r.k(e, 1, 20));
      EXPECT_EQ(r.k(e, 1, 24), 0.0f);
      EXPECT_EQ(r.k(e, 1, 25), r.k(e, 1, 26));
      EXPECT_EQ(r.k(e, 1, 28), r.k(e, 1, 29) - r.k(e, 1, 27));
      if (cs.dll) {
        EXPECT_EQ(r.k(e, 1, 9), 0.0f);
      }
      double total = 0;
      for (int k : {1, 2, 4, 5, 7, 8, 10, 11, 12, 39, 33}) total += r.k(e, 1, k);
      if (cs.load_moor) total += r.k(e, 1, 9);
      if (cs.dll) total += r.k(e, 1, 40);
      EXPECT_NEAR(r.totals(e, 1), total, 1e-4 * (1 + std::fabs(total))) << e;
    }
    EXPECT_NE(r.k(1, 1, 26), 0.0f);
    EXPECT_FLOAT_EQ(r.k(3, 1, 1), 1.0f);   // M a
    EXPECT_FLOAT_EQ(r.k(1, 1, 11), 0.6f);  // damping times velocity
    EXPECT_EQ(r.k(2, 1, 40) != 0.0f, cs.dll);
  }
}

// The auxiliary forces at the step time: between records linear, beyond the last record the
// last, at or before t = 0 the first; with the not-applied flag none.
TEST(Loads, AuxiliaryForcesFollowTheirTableInTime) {
  LoadsRig r(1, 1);
  r.faux.nfaux = 1;
  r.faux.nfaux_steps = 3;
  r.faux.faux_times.resize(3);
  r.faux.faux_table.resize({1, 6}, {1, 1}, {1, 3});
  r.faux.faux_table.fill(0.0f);
  for (int q = 1; q <= 3; ++q) {
    r.faux.faux_times(q) = static_cast<float>(q);
    r.faux.faux_table(3, 1, q) = 10.0f * static_cast<float>(q);
  }
  struct Case {
    float t, fz;
  } sequence[] = {{1.5f, 15}, {2.5f, 25}, {3.0f, 30}, {7.0f, 30}};
  loads_state = {};
  for (const Case& c : sequence) {
    r.c.t = c.t;
    r.run();
    EXPECT_FLOAT_EQ(r.k(3, 1, 12), -c.fz) << c.t;
  }
  loads_state = {};
  r.c.t = 0.0f;
  r.run();
  EXPECT_FLOAT_EQ(r.k(3, 1, 12), -10.0f);
  r.faux.faux_rhs = 1;
  r.run();
  EXPECT_EQ(r.k(3, 1, 12), 0.0f);
  EXPECT_EQ(r.totals(3, 1), 0.0f);
}

TEST(Loads, InertiaAndGravityOfThePartInTheBox) {
  // a point mass m at (xg, 0, 0): mass matrix columns as the rigid-body matrix gives them
  const float m = 2.0f, xg = 3.0f;
  LoadsRig r(1, 2);
  for (int cut = 1; cut <= 2; ++cut) {
    float M[36];
    const float radii[6] = {0, 0, 0, 0, 0, 0};
    panel_model::RIGID_MASS_MATRIX(6, m, xg, 0, 0, radii, M);
    for (int j = 1; j <= 6; ++j)
      for (int i = 1; i <= 6; ++i) r.mass(i, j, cut) = M[(i - 1) + 6 * (j - 1)];
  }
  // linear: gravity direction (-pitch, roll, 1); the inertia M a
  r.sdis(5, 4) = 0.1f;
  r.sdis(5, 5) = 0.2f;
  r.sacc(5, 3) = 0.5f;
  r.run();
  EXPECT_FLOAT_EQ(r.k(1, 1, 2), -0.2f * m);
  EXPECT_FLOAT_EQ(r.k(2, 1, 2), 0.1f * m);
  EXPECT_FLOAT_EQ(r.k(3, 1, 2), m);
  EXPECT_FLOAT_EQ(r.k(5, 1, 2), -m * xg);  // M(5,3) = -m xg
  EXPECT_FLOAT_EQ(r.k(3, 1, 1), 0.5f * m);
  // nonlinear: the third row of EUL, and the centripetal force -m w^2 xg of a yaw rate w
  r.c.ILIN = 1;
  r.EUL(3, 1) = 0.6f;
  r.EUL(3, 3) = 0.8f;
  r.svel(5, 6) = 0.5f;
  r.run();
  EXPECT_FLOAT_EQ(r.k(1, 1, 2), 0.6f * m);
  EXPECT_FLOAT_EQ(r.k(3, 1, 2), 0.8f * m);
  EXPECT_FLOAT_EQ(r.k(1, 1, 1), -m * 0.25f * xg);
  // the sectional mass records: cut m takes record offset + m
  r.c.ILIN = 0;
  r.c.LOUTGLO = true;
  r.f.offset = 0;
  for (int q = 1; q <= 2; ++q)
    for (int i = 1; i <= 6; ++i) {
      r.rec_mass(i, i, q) = static_cast<float>(q);
      r.rec_t1(i, i, q) = r.rec_t2(i, i, q) = 1.0f;
    }
  r.run();
  EXPECT_FLOAT_EQ(r.k(3, 1, 1), 0.5f);
  EXPECT_FLOAT_EQ(r.k(3, 2, 1), 1.0f);
  EXPECT_FLOAT_EQ(r.k(3, 2, 2), 2.0f);
}

TEST(Loads, WaterlineWedgeOfTheSegmentsInTheBox) {
  panel_model::WaterlineSet w;
  w.nseg = 3;
  w.seg.resize(3);
  auto seg = [&](int s, float x, float nx, float ny, float nz, float zr) {
    auto& g = w.seg[static_cast<std::size_t>(s - 1)];
    g.point[0] = x;
    g.point[1] = 0.5f;
    g.length = 2.0f;
    g.normal[0] = nx;
    g.normal[1] = ny;
    g.normal[2] = nz;
    g.step_values[2] = zr;
  };
  seg(1, 1.0f, 0, 1, 0, 0.5f);    // wall-sided: F = n L zr^2 / 2 = (0, 0.25, 0)
  seg(2, 1.5f, 0, 0, 1, 0.5f);    // vertical normal: no wedge
  seg(3, 9.0f, 0, 1, 0, 0.5f);    // outside the box
  const float P[3] = {0, 0, 0}, box[6] = {0, 2, -kBig, kBig, -kBig, kBig};
  float out[6];
  WATERLINE_SECTION_LOADS(P, 0.0f, box, {}, out, w);
  const float expected[6] = {0, -0.25f, 0, 0, 0, -0.25f};
  for (int e = 0; e < 6; ++e) EXPECT_FLOAT_EQ(out[e], expected[e]) << e;
  // a flared side: the wedge grows by 1 / sqrt(1 - nz^2)
  seg(1, 1.0f, 0, 0.6f, 0.8f, 0.5f);
  WATERLINE_SECTION_LOADS(P, 0.0f, box, {}, out, w);
  EXPECT_FLOAT_EQ(out[1], -0.6f * 0.25f / 0.6f);
  EXPECT_FLOAT_EQ(out[2], -0.8f * 0.25f / 0.6f);
}

class LoadsTrace : public InScratchDir {
 protected:
  void TearDown() override {
    fio::close_all_units();
    InScratchDir::TearDown();
  }
};

TEST_F(LoadsTrace, OneLinePerCutOnOutputSteps) {
  ASSERT_EQ(open_text(123, "debug.log"), 0);
  LoadsRig r(1, 2);
  r.panel(1, 1, 0, -1, 1, 0, 0, 1);
  r.ptot(1) = 1;
  r.c.NSTEP_OUTPUT = 2;
  r.c.it = 3;
  r.run();
  r.c.it = 4;
  r.run();
  ASSERT_EQ(fio::CLOSE(123), 0);
  const auto lines = lines_of("debug.log");
  ASSERT_EQ(lines.size(), 2u);
  std::istringstream s(lines[0]);
  std::string tag;
  s >> tag;
  EXPECT_EQ(tag, "loads:");
  std::vector<float> v;
  for (float x; s >> x;) v.push_back(x);
  ASSERT_EQ(v.size(), 13u);
  EXPECT_FLOAT_EQ(v[6], 1.0f);   // My of _fpress: -(rz Fx) = -(-1)(1)
  EXPECT_FLOAT_EQ(v[12], 1.0f);  // and of the total
}

// The six slender-element loads of a cut go to kinds 33 to 38; the total takes kind 33 only.
TEST_F(LoadsTrace, SlenderElementLoadsComeThroughTheirHook) {
  LoadsRig r(1, 1);
  r.c.slender_elements = true;
  loads_state = {};
  loads_state.mor_loads = [](const float*, float, const float*, const panel_model::MeshTransform&, float out[36]) {
    for (int i = 0; i < 36; ++i) out[i] = static_cast<float>(i);
  };
  r.run();
  EXPECT_EQ(r.k(1, 1, 33), 0.0f);
  EXPECT_EQ(r.k(2, 1, 33), 1.0f);
  EXPECT_EQ(r.k(6, 1, 38), 35.0f);
  EXPECT_EQ(r.totals(2, 1), 1.0f);  // the total takes kind 33 only
  loads_state = {};
}

TEST(TrimPointAndBox, RotatesThePointAndShiftsOnlyTheGivenBounds) {
  float p[3] = {3, 1, 2};
  float z2 = 4;
  float box[6] = {1, kBig, -kBig, kBig, -kBig, 5};
  const float a = 0.25f;
  TRIM_POINT_AND_BOX(p, z2, box, 1.0f, a, 2.0f);
  const float dx = 1, dz = 1;
  EXPECT_FLOAT_EQ(p[0], dx * std::cos(a) + dz * std::sin(a));
  EXPECT_EQ(p[1], 1.0f);
  EXPECT_FLOAT_EQ(p[2], dz * std::cos(a) - dx * std::sin(a));
  EXPECT_FLOAT_EQ(z2, 3 * std::cos(a) - dx * std::sin(a));
  const float expected[6] = {-1, kBig, -kBig, kBig, -kBig, 4};
  for (int e = 0; e < 6; ++e) EXPECT_EQ(box[e], expected[e]) << e;
}

}  // namespace
}  // namespace kelvo::solver::test

namespace kelvo::solver::test {
namespace {

// LOADS as the loop calls it gathers the run's modules: panels of the grid with their pressure entries, the
// motions and cut arrays of the working arrays, the body matrices or the sectional mass
// records, and calls LOADS for every family with cuts, with its section offset.
class LoadsMainCall : public InScratchDir {
 protected:
  void SetUp() override {
    InScratchDir::SetUp();
    arrays = {};
    panel_model::grid = {};
    loads_state = {};
    input::inslv.body = {};
    SolverArraysModule& a = arrays;
    a.nmot = 6;
    for (auto* h : {&a.sdis, &a.svel, &a.sacc}) h->resize({1, 5}, {1, 6});
    a.point_press_total.resize(4);
    for (auto* p : {&a.pan_press_hstat, &a.pan_press_fk, &a.pan_press_greenwater}) p->resize(2);
    a.panel_vel_records.resize({1, 5}, {1, 2}, {1, 15});
    a.force_ftowing.resize(6);
    a.force_viscous.resize(6);
    panel_model::Grid& g = panel_model::grid;
    g.nbody = 2;
    g.body_centroid.resize(3, 2);
    g.body_area.resize(2);
    g.body_nvec.resize(6, 2);
    g.body_panel_index.resize(2);
    g.body_panel_index(1) = 3;  // the pressure of panel k is ptot(panel-table index of k)
    g.body_panel_index(2) = 4;
    g.body_area(1) = 1;
    g.body_area(2) = 2;
    g.body_nvec(1, 1) = 1;
    g.body_nvec(3, 2) = 1;
    a.point_press_total(3) = 2;
    a.point_press_total(4) = 5;
    force_module.allocate(6, 0);
    items_.NSTEP_OUTPUT = 1000;
    items_.FILE_WLDAT0 = fit("0", 200);
    runctl_.it = 1;
  }
  void size_cuts(int n1, int n2, int n3) {
    SolverArraysModule& a = arrays;
    items_.NLOAD1 = n1;
    items_.NLOAD2 = n2;
    items_.NLOAD3 = n3;
    a.cut_loads_x.resize(6, n1);
    a.cut_loads_y.resize(6, n2);
    a.cut_loads_z.resize(6, n3);
    a.cut_loads_kind_x.resize(6, n1, 40);
    a.cut_loads_kind_y.resize(6, n2, 40);
    a.cut_loads_kind_z.resize(6, n3, 40);
    input::allocate_body_matrices(input::inslv.body, 6, n1, n2, n3);
    for (auto* b : {&items_.BOXLOAD1, &items_.BOXLOAD2, &items_.BOXLOAD3})
      for (int m = 1; m <= 99; ++m)
        for (int e = 1; e <= 6; ++e) (*b)(e, m) = e % 2 == 1 ? -kBig : kBig;
  }
  input::KelvoInp items_;
  RunControl runctl_;
};

TEST_F(LoadsMainCall, OnlyTheYFamilyTakesThePanelPressures) {
  size_cuts(0, 1, 0);
  loads_main_call(items_, runctl_);
  const SolverArraysModule& a = arrays;
  EXPECT_EQ(a.cut_loads_kind_y(1, 1, 8), -2.0f);
  EXPECT_EQ(a.cut_loads_kind_y(3, 1, 8), -10.0f);
  EXPECT_EQ(a.cut_loads_y(3, 1), -10.0f);
  EXPECT_EQ(a.cut_loads_kind_x.size(), 0u);
}

TEST_F(LoadsMainCall, EachFamilyReadsItsOwnSectionalMassRecord) {
  size_cuts(1, 1, 1);
  items_.LOUTGLO = true;
  input::mass_module.CUT_MASS_MATRICES.resize(6, 6, 3);
  panel_model::rigid_body.cut_transform.resize(6, 6, 3);
  panel_model::rigid_body.cut_torsion_transform.resize(6, 6, 3);
  for (int q = 1; q <= 3; ++q)
    for (int i = 1; i <= 6; ++i) {
      input::mass_module.CUT_MASS_MATRICES(i, i, q) = static_cast<float>(q);
      panel_model::rigid_body.cut_transform(i, i, q) = 1;
      panel_model::rigid_body.cut_torsion_transform(i, i, q) = 1;
    }
  arrays.sacc(5, 3) = 1.0f;
  loads_main_call(items_, runctl_);
  EXPECT_EQ(arrays.cut_loads_kind_x(3, 1, 1), 1.0f);
  EXPECT_EQ(arrays.cut_loads_kind_y(3, 1, 1), 2.0f);
  EXPECT_EQ(arrays.cut_loads_kind_z(3, 1, 1), 3.0f);
  input::mass_module = {};
  panel_model::rigid_body = {};
}

TEST_F(LoadsMainCall, OptionsOfTheContext) {
  size_cuts(1, 0, 0);
  panel_model::grid.mesh_transform.x0 = 0.5f;
  items_.FILE_WLDAT0 = fit("calm.wl", 200);
  struct Case {
    int ilin;
    bool loutglo;
    bool waterline;
    float frame_x0;
  } cases[] = {{0, false, true, 0.0f}, {3, false, false, 0.0f}, {0, true, true, 0.5f}};
  for (const Case& c : cases) {
    items_.ILIN = c.ilin;
    items_.LOUTGLO = c.loutglo;
    const LoadsContext ctx = loads_context(items_, runctl_);
    EXPECT_EQ(ctx.waterline_loads, c.waterline) << c.ilin;
    EXPECT_EQ(ctx.frame.x0, c.frame_x0) << c.loutglo;
    EXPECT_EQ(ctx.npan_wet, 2);
    EXPECT_EQ(ctx.pressure_index, &panel_model::grid.body_panel_index);
  }
}

}  // namespace
}  // namespace kelvo::solver::test

namespace kelvo::solver::test {
namespace {

// The hydrostatic kind on the panels of a half box read from a panel-model file (both halves of
// the mirrored model): a box that holds the whole hull carries the displaced volume, one that
// holds the fore part carries its part, with the moment of that part about the cut point.
TEST(LoadsOnAModel, HydrostaticKindOfAMirroredBox) {
  namespace fx = panel_fixture;
  fx::Model m;
  m.isym = 1;
  m.patches = fx::half_box(10, 1, 1, 5);  // 0 <= x <= 10, |y| <= 1, -1 <= z <= 0: volume 20
  panel_model::Grid g;
  panel_model::TvgResult res;
  ASSERT_EQ(fx::read_model(g, m, "box.tvg", 1.0f, res), 0);
  ASSERT_EQ(panel_model::TVG2GEO(g, {true, false, true, false, true, false}, 6), 0);
  ASSERT_EQ(g.nbody, 200);
  LoadsRig r(g.nbody, 2);
  for (int k = 1; k <= g.nbody; ++k) {
    r.panel(k, g.body_centroid(1, k), g.body_centroid(2, k), g.body_centroid(3, k), g.body_nvec(1, k),
            g.body_nvec(2, k), g.body_nvec(3, k), g.body_area(k));
    r.phyd(k) = -g.body_centroid(3, k);
  }
  r.point(1, 2) = 6.0f;  // between the centroids of the bottom panels (x = 1, 3, ..., 9)
  r.set_box(2, 6.0f, kBig, -kBig, kBig, -kBig, kBig);
  r.run();
  EXPECT_NEAR(r.k(3, 1, 17), -20.0f, 1e-4f);
  EXPECT_NEAR(r.k(1, 1, 17), 0.0f, 1e-4f);
  EXPECT_NEAR(r.k(2, 1, 17), 0.0f, 1e-4f);
  EXPECT_NEAR(r.k(3, 2, 17), -8.0f, 1e-4f);
  // buoyancy 8 at x = 8 and the end pressure 1 at z = -2/3 on the fore end, about (6, 0, 0); the
  // panels' centroid rule misses 1 % of the end moment
  EXPECT_NEAR(r.k(5, 2, 17), 16.0f - 2.0f / 3.0f, 1e-2f);
  EXPECT_NEAR(r.k(4, 2, 17), 0.0f, 1e-4f);
  EXPECT_NEAR(r.k(6, 2, 17), 0.0f, 1e-4f);
}

}  // namespace
}  // namespace kelvo::solver::test
