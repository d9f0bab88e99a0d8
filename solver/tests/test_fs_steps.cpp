// The kinematic and dynamic free-surface steps on small sheets with the factors of SETFSC.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "panel_model/kinematics.hpp"
#include "solver/fs_steps.hpp"
#include "solver/tests/test_setfsc_fixture.hpp"

namespace kelvo::solver::test {
namespace {

// Goes into SETFSC through prepare and into the steps through step_args, so the factors and the
// steps share one time step.
constexpr float kDt = 0.05f;

// A free-surface sheet of 5 x 5 panels of 0.2 x 0.2 (7 x 7 coefficients), alone or behind a
// hull sheet of 7 x 7 coefficients.
pf::Patch fs_sheet(double y0 = 0) { return pf::plane(5, 5, 3, 0, {0, y0, 0}, {0.2, 0, 0}, {0, 0.2, 0}); }

// The callback handed to load: it ignores the index, returns the same wx, wy everywhere and sets
// bvx and bvy to zero.
auto uniform_flow(float wx, float wy) {
  return [wx, wy](int, float& fvx, float& fvy, float& bvx, float& bvy) {
    fvx = wx;
    fvy = wy;
    bvx = bvy = 0.0f;
  };
}

class FsStepsTest : public SetfscTest {
 protected:
  // fs_steps outlives a test, so it is cleared before and after each one; otherwise a step would
  // start from what an earlier test left.
  void SetUp() override {
    SetfscTest::SetUp();
    fs_steps = {};
  }
  void TearDown() override {
    SetfscTest::TearDown();
    fs_steps = {};
  }

  // Reads the model, factorises the matrices for scheme and sizes every array of the steps
  // (all zero).
  static void prepare(const pf::Model& m, int ischeme,
                      const std::function<void(int, float&, float&, float&, float&)>& flow, float speedx = 0) {
    // The order matters: load fills grid, run builds the factors from it, and the sizes below are
    // read from grid and fs_matrices.
    load(m, flow);
    SetfscArgs sa = args(ischeme, speedx);
    sa.TSTEP = kDt;
    ASSERT_FALSE(run(sa).stopped);
    const int nt = grid.ntot;
    arrays.ntot = nt;
    arrays.isym = grid.isym;
    // Without symmetry the antisymmetric arrays keep a single column, so only a run with isym != 0
    // may index them up to ntot.
    arrays.ntota = grid.isym != 0 ? nt : 1;
    arrays.nfstot = fs_matrices.m.nfstot;
    arrays.nmot = 6;
    arrays.nmot_sym = arrays.nmot_asym = 3;
    arrays.mode_sym_index.resize(3);
    arrays.mode_asym_index.resize(3);
    // k = 1, 2, 3 gives the symmetric modes 1, 3, 5 and the antisymmetric modes 2, 4, 6.
    for (int k = 1; k <= 3; ++k) {
      arrays.mode_sym_index(k) = 2 * k - 1;
      arrays.mode_asym_index(k) = 2 * k;
    }
    // The first index of these histories is the time level: 5 is the new one, 4 the present one
    // and 3 the one before.
    for (const bool a : {false, true}) {
      const int n = a ? arrays.ntota : nt;
      (a ? arrays.zeta_val_a : arrays.zeta_val).resize({3, 5}, n);
      (a ? arrays.zeta_coef_a : arrays.zeta_coef).resize({3, 5}, n);
      (a ? arrays.phin_val_a : arrays.phin_val).resize({3, 5}, n);
      (a ? arrays.phi_coef_a : arrays.phi_coef).resize({3, 5}, n);
      (a ? arrays.phi_val_a : arrays.phi_val).resize({1, 5}, n);
      (a ? arrays.inc_conv_a : arrays.inc_conv).resize({4, 5}, n);
      (a ? arrays.surf_vel_a : arrays.surf_vel).resize({1, 5}, 3, n);
      (a ? arrays.bvp_known_a : arrays.bvp_known).resize(n);
      (a ? arrays.bvp_sol_a : arrays.bvp_sol).resize(n);
    }
    arrays.potnm1.resize(6, nt);
    arrays.potnm2.resize(6, nt);
    arrays.v1loc.resize(3, 6, nt);
    arrays.v2loc.resize(3, 6, nt);
    arrays.fs_damp.resize(nt);
    arrays.bbern.resize(nt);
    arrays.sdis.resize({1, 5}, 6);
    panel_model::kinematics.xct_pos.resize(3, 2 * nt);
    for (int e = 1; e <= 2 * nt; ++e)
      for (int c = 1; c <= 3; ++c) panel_model::kinematics.xct_pos(c, e) = grid.xct(c, e);
  }

  // ischeme must be the one given to prepare, since the factors were built for it.
  static FsStepArgs step_args(int ischeme) {
    FsStepArgs a;
    a.TSTEP = kDt;
    a.ISCHEME = ischeme;
    return a;
  }

  // The global numbers of the interior coefficients of the free-surface sheets.
  static std::vector<int> interior() {
    std::vector<int> out;
    int q = 0;
    for (int s = 1; s <= grid.npatch; ++s) {
      const int nu = grid.NP1(s), nv = grid.NP2(s);
      for (int j = 1; j <= nv; ++j)
        for (int i = 1; i <= nu; ++i) {
          // q advances on every sheet, also those skipped, so it stays the global number. A lone 7
          // x 7 sheet yields 25 numbers from 9 (i = j = 2) to 41 (i = j = 6).
          ++q;
          if (grid.KP(s) == 3 && i > 1 && i < nu && j > 1 && j < nv) out.push_back(q);
        }
    }
    return out;
  }

  // Runs the steps under the listing capture, so a stop is reported in the outcome's stopped
  // field.
  static listing_capture::Outcome pass(const std::function<void()>& f) {
    return listing_capture::run([&](int) { f(); });
  }
};

pf::Model one_sheet(int isym = 0) {
  pf::Model m = model_of({fs_sheet()});
  m.isym = isym;
  return m;
}

TEST_F(FsStepsTest, CalmWaterAtRestStaysExactlyZeroOverManyPasses) {
  for (const int isym : {0, 1}) {
    for (const int ischeme : {1, 2}) {
      SCOPED_TRACE("isym " + std::to_string(isym) + " scheme " + std::to_string(ischeme));
      prepare(one_sheet(isym), ischeme, uniform_flow(0, 0));
      FsStepArgs a = step_args(ischeme);
      a.ILIN_SURF = 3;
      a.IFSCOND = 1;
      a.imotion = 1;
      for (int p = 1; p <= 100; ++p) {
        // Passes 10, 20, ..., 100 run with the filter flag set, so filtered and unfiltered passes
        // are both covered.
        a.filter_step_flag = p % 10 == 0 ? 1 : 0;
        a.t = kDt * static_cast<float>(p);
        ASSERT_FALSE(pass([&] {
                       KINFSC(a);
                       DYNFSC(a);
                     }).stopped);
      }
      // The comparison is exact: zero input must give zero output, and a tolerance would hide a
      // small spurious source.
      for (int q = 1; q <= arrays.ntot; ++q) {
        ASSERT_EQ(arrays.zeta_val(5, q), 0.0f);
        ASSERT_EQ(arrays.zeta_coef(5, q), 0.0f);
        ASSERT_EQ(arrays.phi_val(5, q), 0.0f);
        ASSERT_EQ(arrays.phi_coef(5, q), 0.0f);
        if (isym != 0) {
          ASSERT_EQ(arrays.zeta_val_a(5, q), 0.0f);
          ASSERT_EQ(arrays.phi_val_a(5, q), 0.0f);
        }
      }
    }
  }
}

// A known w4 and damping: the new elevation at the interior collocation points is the explicit
// step; the border coefficients equal their inner neighbours.
TEST_F(FsStepsTest, KnownVerticalVelocityStepsTheElevation) {
  struct Case {
    int ischeme;
    float nu;
  };
  for (const Case c : {Case{1, 0.0f}, Case{2, 0.0f}, Case{1, 0.3f}, Case{2, 0.3f}}) {
    SCOPED_TRACE("scheme " + std::to_string(c.ischeme) + " nu " + std::to_string(c.nu));
    prepare(one_sheet(), c.ischeme, uniform_flow(0, 0));
    for (int q = 1; q <= arrays.ntot; ++q) {
      const double x = grid.xct(1, q), y = grid.xct(2, q);
      // Levels 4 and 3 of the elevation get opposite signs, so a scheme that starts from the wrong
      // level misses the expected value clearly.
      arrays.phin_val(4, q) = static_cast<float>(0.3 + 0.2 * x - 0.1 * y * y);
      arrays.zeta_val(4, q) = static_cast<float>(0.01 * q);
      arrays.zeta_val(3, q) = static_cast<float>(-0.02 * q);
      arrays.phi_val(4, q) = static_cast<float>(0.5 - 0.03 * q);
      // Damping acts on part of the sheet only, so one pass checks damped and undamped points
      // together.
      arrays.fs_damp(q) = x > 0.5 ? c.nu : 0.0f;
    }
    ASSERT_FALSE(pass([&] { KINFSC(step_args(c.ischeme)); }).stopped);
    for (const int q : interior()) {
      const double w4 = arrays.phin_val(4, q), nu = arrays.fs_damp(q);
      // For q = 27 with nu = 0.3, the elevation is 0.27 and the potential -0.31, so damp = -0.081
      // - 0.006975 = -0.087975.
      const double damp = -nu * arrays.zeta_val(4, q) + nu * nu * arrays.phi_val(4, q) / 4;
      // Scheme 1 steps from level 4 over one kDt, scheme 2 from level 3 over two with the rate
      // taken at level 4. At q = 9 they start from 0.09 and -0.18.
      const double want = c.ischeme == 1 ? arrays.zeta_val(4, q) + kDt * (w4 + damp)
                                         : arrays.zeta_val(3, q) + 2.0 * kDt * (w4 + damp);
      EXPECT_NEAR(arrays.zeta_val(5, q), want, 2e-6) << "q " << q;
    }
    for (int j = 1; j <= 7; ++j)
      for (int i = 1; i <= 7; ++i) {
        const int q = 7 * (j - 1) + i;
        // The i edges are tested first, so a corner points along its row to another border
        // coefficient: 1 goes to 2, and 2 goes to 9, which ties the corner to the interior as
        // well. Interior numbers map to themselves and pass trivially.
        const int in = i == 1 ? q + 1 : i == 7 ? q - 1 : j == 1 ? q + 7 : j == 7 ? q - 7 : q;
        EXPECT_NEAR(arrays.zeta_coef(5, q), arrays.zeta_coef(5, in), 1e-7) << "border " << q;
      }
  }
}

}  // namespace
}  // namespace kelvo::solver::test
