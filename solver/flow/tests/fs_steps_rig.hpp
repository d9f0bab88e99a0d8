#pragma once
// The rig of the free-surface step tests: a small sheet, its factors (sparse, and banded for
// the finite-difference variant) and the step arrays, with the listing captured per pass.
#include <functional>
#include <vector>

#include "platform/fio.hpp"
#include "solver/flow/fs_steps.hpp"
#include "solver/flow/setfsc_fd.hpp"
#include "solver/flow/tests/fs_steps_fixture.hpp"
#include "solver/flow/tests/setfsc_fd_sizes.hpp"
#include "solver/flow/tests/test_setfsc_fixture.hpp"

namespace kelvo::solver::test {

inline constexpr float kDt = 0.05f;

// A free-surface sheet of 5 x 5 panels of 0.2 x 0.2 (7 x 7 coefficients), alone or behind a
// hull sheet of 7 x 7 coefficients.
inline pf::Patch fs_sheet(double y0 = 0) { return pf::plane(5, 5, 3, 0, {0, y0, 0}, {0.2, 0, 0}, {0, 0.2, 0}); }

inline auto uniform_flow(float wx, float wy) {
  return [wx, wy](int, float& fvx, float& fvy, float& bf_vx, float& bf_vy) {
    fvx = wx;
    fvy = wy;
    bf_vx = bf_vy = 0.0f;
  };
}

class FsStepsTest : public SetfscTest {
 protected:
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
    load(m, flow);
    SetfscArgs sa = args(ischeme, speedx);
    sa.TSTEP = kDt;
    ASSERT_FALSE(run(sa).stopped);
    size_fs_step_arrays(fs_matrices.m.nfstot);
  }

  static FsStepArgs step_args(int ischeme) {
    static const FsStepArrays bound = fs_step_arrays(arrays);
    FsStepArgs a;
    a.arrays = &bound;
    a.TSTEP = kDt;
    a.ISCHEME = ischeme;
    return a;
  }

  // A step of the convected grid on the steady base flow with moving modes (vel, dis) in the
  // incident wave of src.
  static FsStepArgs moving_step_args(int ischeme, int ilin_surf, int ilin, const FArray<float, 1>& vel,
                                     const FArray<float, 1>& dis, const FsStepSources& src) {
    FsStepArgs a = step_args(ischeme);
    a.ILIN_SURF = ilin_surf;
    a.MSTEADY = 1;
    a.ILIN = ilin;
    a.CONVECT_TVG = 1;
    a.IFSCOND = 1;
    a.imotion = 1;
    a.fs_mode_vel = &vel;
    a.motion_dis = &dis;
    a.sources = &src;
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
          ++q;
          if (grid.KP(s) == 3 && i > 1 && i < nu && j > 1 && j < nv) out.push_back(q);
        }
    }
    return out;
  }

  // The band factors of the finite-difference free surface for the model in the grid.
  static void factorise_band(float speedx, int ischeme) {
    const int nfstot = arrays.nfstot;
    size_fd_arrays();
    ASSERT_EQ(arrays.nfstot, nfstot);
    fio::OpenSpec o;
    o.file = "debug.log";
    o.status = "REPLACE";
    ASSERT_EQ(fio::OPEN(123, o), 0);
    const auto fd = listing_capture::run([&](int lis) {
      const SetfscFdArrays bound = setfsc_fd_arrays(arrays);
      SetfscFdArgs f;
      f.arrays = &bound;
      f.lis = lis;
      f.TSTEP = kDt;
      f.ISCHEME = ischeme;
      f.SPEEDX = speedx;
      SETFSC_FD(f);
    });
    ASSERT_EQ(fio::CLOSE(123), 0);
    ASSERT_FALSE(fd.stopped) << fd.text;
  }

  static listing_capture::Outcome pass(const std::function<void()>& f) {
    return listing_capture::run([&](int) { f(); });
  }
};

inline pf::Model one_sheet(int isym = 0) {
  pf::Model m = model_of({fs_sheet()});
  m.isym = isym;
  return m;
}

}  // namespace kelvo::solver::test
