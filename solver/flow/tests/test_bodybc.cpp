// The body condition as a table of cases: border and collocation coefficients, the symmetry
// selector, wet and dry hull sheets, the steady term and the incident-wave branches, with the
// references evaluated in double precision.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "solver/flow/tests/bvp_fixture.hpp"
#include "solver/flow/bodybc.hpp"
#include "waves/wave_inputs.hpp"

namespace kelvo::solver::test {
namespace {

namespace pm = panel_model;

// The default sheets: wet hull 1..20, dry hull 21..32, free surface 33..48, type 1 49..57.
constexpr int k_border = 1, k_wet = 7, k_wet2 = 13, k_dry = 26;

// One wave component in double precision; SetUp hands the same numbers to the code under test as
// floats.
struct Comp {
  double omega, beta, amp, phase, k;
};
// Each wave number is the square of its frequency, 0.8 * 0.8 = 0.64 and 1.1 * 1.1 = 1.21, as the
// deep-water relation requires with gravity scaled to 1.
const std::vector<Comp> comps = {{0.8, 0.3, 0.05, 0.2, 0.64}, {1.1, 2.5, 0.03, -1.0, 1.21}};

// Deep-water particle velocity of the components at (x, y, z), t.
Vec3 uvw_ref(double x, double y, double z, double t) {
  double u = 0, v = 0, w = 0;
  for (const Comp& c : comps) {
    const double th = c.k * (x * std::cos(c.beta) + y * std::sin(c.beta)) - c.omega * t + c.phase;
    const double e = std::exp(c.k * z);
    u += c.omega * c.amp * e * std::cos(c.beta) * std::cos(th);
    v += c.omega * c.amp * e * std::sin(c.beta) * std::cos(th);
    w += c.omega * c.amp * e * std::sin(th);
  }
  return {float(u), float(v), float(w)};
}

// One row of the table. sym_select -1 zeroes the expected symmetric value, 1 the antisymmetric
// one, and 0 keeps both; wave_model 0 takes the wave from the components, another value from the
// stored velocities.
struct Case {
  std::string name;
  int isym, sym_select, imotion, MODE, IFSBC, MSTEADY, ILIN, wave_model, nprop;
};

class BodybcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Puts the global sea state at the deep water that uvw_ref assumes, whatever an earlier test
    // left there.
    waves::sea_module.SEA_DEPTH = 0.0f;
    waves::sea_module.WAVE_Z = false;
    n = make_default_sheets();
    Lcg r;
    xct.resize(3, 2 * n);
    // Entries n + 1 to 2n belong to the mirror side: entry k + n goes with entry k.
    moved.resize(3, 2 * n);
    nvec.resize(6, 2 * n);
    vel.resize(3, 2 * n);
    fvx.resize(n);
    base_wflux.resize(n);
    for (int k = 1; k <= n; ++k) {
      const double x = -3 + 0.1 * k, y = 0.4 + 0.3 * r.next(), z = -0.2 - 0.5 * (r.next() + 0.5);
      xct(1, k) = float(x), xct(2, k) = float(y), xct(3, k) = float(z);
      // The draws come from one generator in sequence, so adding or reordering one changes the
      // numbers of the entries after it.
      double nx = r.next(), ny = r.next(), nz = r.next() + 0.7;
      const double l = std::sqrt(nx * nx + ny * ny + nz * nz);
      nvec(1, k) = float(nx / l), nvec(2, k) = float(ny / l), nvec(3, k) = float(nz / l);
      // Rows 4 to 6 are filled with arbitrary numbers that the reference never reads; only rows 1
      // to 3 form the unit normal.
      for (int m = 4; m <= 6; ++m) nvec(m, k) = float(r.next());
      // moved points near the body points; the mirror entries are not exact mirror images
      moved(1, k) = float(x + 0.05), moved(2, k) = float(y - 0.02), moved(3, k) = float(z + 0.01);
      moved(1, k + n) = float(x + 0.07), moved(2, k + n) = float(-y - 0.03), moved(3, k + n) = float(z - 0.02);
      for (int c = 1; c <= 3; ++c) vel(c, k) = float(r.next()), vel(c, k + n) = float(r.next());
      fvx(k) = float(1.2 + 0.1 * r.next());
      base_wflux(k) = float(0.3 + r.next());
    }
    // one point above the mean surface and one at the surface, for the ILIN = 3 depth limit
    moved(3, k_wet2) = 0.15f;
    moved(3, k_wet2 + n) = 0.0f;
    sdis.resize({1, 5}, 6);
    sdis.fill(0.0f);
    // Levels 5 and 4 of the yaw angle differ in size and sign, so a result turned by the wrong
    // level cannot pass for the right one.
    sdis(5, 6) = 0.12f;
    sdis(4, 6) = -0.3f;
    // Members rather than locals, because the component view made in inputs() holds raw pointers
    // into these vectors.
    omega = {float(comps[0].omega), float(comps[1].omega)};
    beta = {float(comps[0].beta), float(comps[1].beta)};
    amp = {float(comps[0].amp), float(comps[1].amp)};
    phase = {float(comps[0].phase), float(comps[1].phase)};
    wnum = {float(comps[0].k), float(comps[1].k)};
    PROP_SOURCES = {};
  }
  // The propeller table is global and would otherwise reach the tests that run next.
  void TearDown() override { PROP_SOURCES = {}; }

  // The result points into the fixture, so a later change to an array such as sdis is seen through
  // it. The call also sets or clears the global propeller table, which expected() reads too: the
  // case of the latest call is the one in force.
  BodyConditionInputs inputs(const Case& c) {
    BodyConditionInputs in;
    in.nmot = 6;
    in.sym_select = c.sym_select;
    in.imotion = c.imotion;
    in.MODE = c.MODE;
    in.IFSBC = c.IFSBC;
    in.isym = c.isym;
    in.MSTEADY = c.MSTEADY;
    in.ILIN = c.ILIN;
    in.ntot = n;
    in.ntota = c.isym ? n : 1;
    // The references repeat this time as the literal 1.7f, so the two must change together.
    in.t = 1.7f;
    in.indom = &pm::grid.indom;
    in.xct = &xct;
    in.nvec = &nvec;
    in.xct_moved = &moved;
    in.fvx = &fvx;
    in.base_wflux = &base_wflux;
    in.sdis = &sdis;
    in.components = waves::lin_components{2, omega.data(), beta.data(), amp.data(), phase.data(), wnum.data()};
    in.iwave = WaveObjectView{c.wave_model, n, &vel};
    if (c.nprop) {
      PROP_SOURCES.n_s = 1;
      PROP_SOURCES.table.resize(9, 1);
      set_prop_source(1, {-4.0f, 0.3f, -1.0f}, 2.0f, 4, 100.0f, 0.3f, 1.0f);
    } else {
      PROP_SOURCES = {};
    }
    return in;
  }

  // Full normal velocity at P (and at the mirror entry with the mirrored normal) for the case.
  void incident_ref(const Case& c, int k, double& ws, double& wa) const {
    // f is the normal velocity at the point and fm the one at its mirror, where the normal is (nx,
    // -ny, nz); that is why the y terms of fm carry a minus sign.
    const double nx = nvec(1, k), ny = nvec(2, k), nz = nvec(3, k);
    double f = 0, fm = 0;
    if (c.wave_model != 0) {
      f = vel(1, k) * nx + vel(2, k) * ny + vel(3, k) * nz;
      fm = vel(1, k + n) * nx - vel(2, k + n) * ny + vel(3, k + n) * nz;
    } else if (c.ILIN == 3) {
      // This branch turns the velocity by the yaw angle into the body's axes. With th = 0.12 an
      // earth-fixed velocity (1, 0) becomes about (0.993, -0.120).
      const double th = sdis(5, 6);
      auto turned = [&](int m, double sy) {
        // The depth is cut at the mean surface because exp(k z) grows above it: at z = 0.15 and k
        // = 1.21 the factor would be about 1.20 instead of 1.
        const Vec3 v = uvw_ref(moved(1, m), moved(2, m), std::min(moved(3, m), 0.0f), 1.7f);
        const double ut = v[0] * std::cos(th) + v[1] * std::sin(th), vt = v[1] * std::cos(th) - v[0] * std::sin(th);
        return ut * nx + sy * vt * ny + v[2] * nz;
      };
      f = turned(k, 1.0);
      // Reads the stored mirror entry, while the branch below reflects the point k itself. As the
      // stored entries are not exact images, mixing up the two would change the result.
      fm = turned(k + n, -1.0);
    } else {
      const Vec3 v = uvw_ref(moved(1, k), moved(2, k), moved(3, k), 1.7f);
      const Vec3 vm = uvw_ref(moved(1, k), -moved(2, k), moved(3, k), 1.7f);
      f = v[0] * nx + v[1] * ny + v[2] * nz;
      fm = vm[0] * nx - vm[1] * ny + vm[2] * nz;
    }
    // The halves satisfy ws + wa = f and ws - wa = fm: f = 0.3 and fm = 0.1 give ws = 0.2 and wa =
    // 0.1. A full model puts the whole value into ws.
    if (c.isym) {
      ws = (f + fm) / 2;
      wa = (f - fm) / 2;
    } else {
      ws = f;
      wa = 0;
    }
  }

  void expected(const Case& c, int k, int wet, double& es, double& ea) const {
    const Vec3 p{xct(1, k), xct(2, k), xct(3, k)}, nn{nvec(1, k), nvec(2, k), nvec(3, k)};
    es = ea = 0;
    // The steady term depends on the selector: IFSBC 1 needs MSTEADY 1 and is reduced by
    // base_wflux, IFSBC -1 takes the plain flow whatever MSTEADY is, and another value such as 4
    // gives none. It has no antisymmetric part.
    if (c.IFSBC == 1 && c.MSTEADY == 1) es = (1.0 - base_wflux(k)) * fvx(k) * nvec(1, k);
    if (c.IFSBC == -1) es = double(fvx(k)) * nvec(1, k);
    // A dry sheet keeps its steady term but gets neither wave nor propeller.
    if (wet) {
      double ws = 0, wa = 0;
      incident_ref(c, k, ws, wa);
      // Either condition is enough for the incident wave: the table has a row with imotion 0 and
      // MODE -1 that must still include it.
      if (c.imotion == 1 || c.MODE < 0) es -= ws, ea -= wa;
      if (c.nprop) es -= prop_vn_sym(p, nn, 1.7f), ea -= prop_vn_asym(p, nn, 1.7f);
    }
    // Comes last because a border entry or a deselected half must end at 0 whatever terms were
    // added before.
    if (pm::grid.indom(k) == 0 || c.sym_select == -1) es = 0;
    if (pm::grid.indom(k) == 0 || c.sym_select == 1) ea = 0;
  }

  int n = 0;
  FArray<float, 2> xct, moved, nvec, vel, sdis;
  FArray<float, 1> fvx, base_wflux;
  std::vector<float> omega, beta, amp, phase, wnum;
};

// The results start at -5 so that an unwritten entry shows, and sol has a different value per
// entry so that a copy from the wrong entry would be noticed.
struct ProblemArrays {
  FArray<float, 1> sol, known;
  FArray<float, 2> bvp_hist_b, bvp_hist_c;
  explicit ProblemArrays(int n) : sol(n), known(n), bvp_hist_b({3, 5}, n), bvp_hist_c({3, 5}, n) {
    for (int k = 1; k <= n; ++k) sol(k) = 0.01f * k;
    known.fill(-5.0f);
    bvp_hist_b.fill(-5.0f);
    bvp_hist_c.fill(-5.0f);
  }
  // The pointers lead into this object, which must outlive the call that uses them; the null
  // members are arrays this test does not supply.
  BvpProblem problem() { return BvpProblem{&sol, &known, nullptr, nullptr, nullptr, nullptr, nullptr, &bvp_hist_b, &bvp_hist_c}; }
};

TEST_F(BodybcTest, TableOfCases) {
  const std::vector<Case> cases = {
      // name                          isym sel imot MODE IFSBC MST ILIN wave prop
      {"half, wave object, steady",      1,  0,  1,   0,   1,    1,  0,   1,   0},
      {"half, sym_select -1",            1, -1,  1,   0,   1,    1,  0,   1,   0},
      {"half, sym_select 1",             1,  1,  1,   0,   1,    1,  0,   1,   0},
      {"half, calm ILIN 3",              1,  0,  1,   0,   1,    0,  3,   0,   0},
      {"half, calm ILIN 0, MODE < 0",    1,  0,  0,  -1,  -1,    0,  0,   0,   0},
      {"half, no incident, propeller",   1,  0,  0,   0,   4,    1,  0,   1,   1},
      {"half, steady off (MSTEADY 0)",   1,  0,  1,   0,   1,    0,  0,   1,   1},
      {"full, wave object",              0,  0,  1,   0,   1,    1,  0,   1,   0},
      {"full, calm ILIN 3, propeller",   0,  0,  1,   0,  -1,    0,  3,   0,   1},
      {"full, calm ILIN 1",              0,  0,  1,   0,   1,    1,  1,   0,   0},
  };
  const std::vector<int> types = unknown_types();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BodyConditionInputs in = inputs(c);
    // Fresh arrays for each case, since the checks for untouched entries rely on the starting
    // values.
    ProblemArrays s(n), a(n);
    BODYBC(in, grid_sheets(), s.problem(), a.problem());
    for (int k = 1; k <= n; ++k) {
      if (types[k] != 2) {
        // free-surface and type-1 entries are left alone
        EXPECT_EQ(s.known(k), -5.0f) << k;
        EXPECT_EQ(s.bvp_hist_c(5, k), -5.0f) << k;
        EXPECT_EQ(a.known(k), -5.0f) << k;
        continue;
      }
      const int wet = k <= 20 ? 1 : 0;
      double es = 0, ea = 0;
      expected(c, k, wet, es, ea);
      // The margin is absolute for small values and relative for large ones: 2e-5 near 0 and 4e-5
      // at a magnitude of 1.
      EXPECT_NEAR(s.known(k), es, 2e-5 * (1 + std::fabs(es))) << k;
      // The new right-hand side and the present solution must also be stored at level 5 of their
      // histories, as exact copies; level 4 must keep its starting value.
      EXPECT_EQ(s.bvp_hist_b(5, k), s.known(k)) << k;
      EXPECT_EQ(s.bvp_hist_c(5, k), s.sol(k)) << k;
      EXPECT_EQ(s.bvp_hist_b(4, k), -5.0f) << k;
      if (c.isym) {
        EXPECT_NEAR(a.known(k), ea, 2e-5 * (1 + std::fabs(ea))) << k;
        EXPECT_EQ(a.bvp_hist_b(5, k), a.known(k)) << k;
        EXPECT_EQ(a.bvp_hist_c(5, k), a.sol(k)) << k;
      } else {
        // a full model never touches the antisymmetric arrays
        EXPECT_EQ(a.known(k), -5.0f) << k;
        EXPECT_EQ(a.bvp_hist_c(5, k), -5.0f) << k;
      }
    }
    // A border entry of the hull is written as 0, which differs from being skipped: skipped, it
    // would still hold -5.
    EXPECT_EQ(s.known(k_border), 0.0f);
    // the case shows something: a collocation point of the wet sheet carries a value
    if (c.sym_select != -1) {
      double es = 0, ea = 0;
      expected(c, k_wet, 1, es, ea);
      EXPECT_GT(std::fabs(es) + std::fabs(ea), 1e-4);
    }
  }
}

TEST_F(BodybcTest, WaveObjectHalvesAddUpToTheFullNormalVelocity) {
  const WaveObjectView w{1, n, &vel};
  // The dry entry belongs here too: these functions take no wet flag, so the sheet's state has no
  // part in their result.
  for (int k : {k_wet, k_wet2, k_dry}) {
    const Vec3 nn{nvec(1, k), nvec(2, k), nvec(3, k)};
    const double full = double(vel(1, k)) * nn[0] + double(vel(2, k)) * nn[1] + double(vel(3, k)) * nn[2];
    const double mirror = double(vel(1, k + n)) * nn[0] - double(vel(2, k + n)) * nn[1] + double(vel(3, k + n)) * nn[2];
    EXPECT_NEAR(IWAVE_VN_SYM(k, nn, w) + IWAVE_VN_ASYM(k, nn, w), full, 1e-6) << k;
    EXPECT_NEAR(IWAVE_VN_SYM(k, nn, w) - IWAVE_VN_ASYM(k, nn, w), mirror, 1e-6) << k;
  }
}

// Entry k_border and sym_select -1 would both make expected() return 0 for the symmetric half, yet
// the panel functions must return the full value: neither the collocation flag nor the selector
// applies to them.
TEST_F(BodybcTest, PanelValuesUseTheGivenYawLevelAndNoCollocationTest) {
  Case c{"calm ILIN 3", 1, -1, 1, 0, 1, 1, 3, 0, 0};
  const BodyConditionInputs in = inputs(c);
  // The reference turns by level 4 of the yaw angle.
  sdis(5, 6) = sdis(4, 6);
  double ws = 0, wa = 0;
  incident_ref(c, k_border, ws, wa);
  // Level 5 must be put back before the calls, because the inputs point at sdis; otherwise both
  // levels would hold -0.3 and the level argument would make no difference.
  sdis(5, 6) = 0.12f;
  const double steady = (1.0 - base_wflux(k_border)) * fvx(k_border) * nvec(1, k_border);
  EXPECT_NEAR(BODYBC_PANEL_SYM(k_border, in, 1, 4), steady - ws, 2e-5);
  EXPECT_NEAR(BODYBC_PANEL_ASYM(k_border, in, 1, 4), -wa, 2e-5);
  // With the wet argument 0 the incident part drops out and only the steady term is left.
  EXPECT_NEAR(BODYBC_PANEL_SYM(k_border, in, 0, 4), steady, 1e-6);
  EXPECT_EQ(BODYBC_PANEL_ASYM(k_border, in, 0, 4), 0.0f);
  // Makes sure the antisymmetric wave part is not nearly 0, in which case the check against -wa
  // would prove little.
  EXPECT_GT(std::fabs(wa), 1e-5);
}

TEST_F(BodybcTest, CalmSeaWithoutComponentsGivesOnlyTheSteadyTerm) {
  Case c{"calm, NOMEGA 0", 1, 0, 1, 0, 1, 1, 0, 0, 0};
  BodyConditionInputs in = inputs(c);
  // Only the count is cleared while imotion stays 1 and the panel is wet, so the incident branch
  // is still asked for and must give 0 from an empty sum.
  in.components.n = 0;
  const double steady = (1.0 - base_wflux(k_wet)) * fvx(k_wet) * nvec(1, k_wet);
  EXPECT_NEAR(BODYBC_PANEL_SYM(k_wet, in, 1, 5), steady, 1e-6);
  EXPECT_EQ(BODYBC_PANEL_ASYM(k_wet, in, 1, 5), 0.0f);
}

}  // namespace
}  // namespace kelvo::solver::test
