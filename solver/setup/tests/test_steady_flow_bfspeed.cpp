// BFSPEED on a small grid (a tilted plane hull sheet, a vertical hull side and a free-surface
// sheet): the uniform-stream and base-flow m-terms against references in double precision,
// the curvature switches and the limiter, the memory flow of IFSBC = 4, the per-mode records
// of IFSBC = 3 and the refused options; then the off-body base flow and its histories.
#include "panel_model/jou3.hpp"
#include "solver/setup/tests/steady_flow_fixture.hpp"

namespace kelvo::solver::test {
namespace {

const D3 kO{0.3, -0.2, -1.1}, kA{0.25, 0.05, 0.02}, kB{-0.04, 0.03, 0.2};

class Bfspeed : public SteadyFlowTest {
 protected:
  // tilted hull sheet, vertical side in y = 0.4 (n = (0, 1, 0)), free surface
  void model(int nmot = 6, int isym = 0) {
    build({plane_sheet(7, 6, 2, kO, kA, kB), plane_sheet(6, 6, 2, D3{0.0, 0.4, -1.0}, D3{0.3, 0, 0}, D3{0, 0, 0.15}),
           plane_sheet(6, 6, 3, D3{0, 1, 0}, D3{0.3, 0, 0}, D3{0, 0.3, 0})},
          nmot, isym);
    // flexible modes: mode vectors and normal changes that differ per point
    for (int i = 1; i <= ntot_; ++i)
      for (int j = 7; j <= nmot; ++j)
        for (int c = 1; c <= 3; ++c) {
          pm::kinematics.dxct(c, j, i) = 0.1f * c + 0.01f * j + 0.001f * i;
          pm::kinematics.dnvec(c, j, i) = 0.2f * c - 0.03f * j + 0.002f * i;
        }
  }
  static D3 xct(int i) { return {pm::grid.xct(1, i), pm::grid.xct(2, i), pm::grid.xct(3, i)}; }
  static D3 normal(int i) { return {pm::grid.nvec(1, i), pm::grid.nvec(2, i), pm::grid.nvec(3, i)}; }
  static D3 kin(const FArray<float, 3>& a, int j, int i) { return {a(1, j, i), a(2, j, i), a(3, j, i)}; }

  listing_capture::Outcome run(int ifsbc, float speedx, float fmterms = 0.0f, std::array<int, 3> ikappa = {1, 1, 1},
                               int jou4 = 14) {
    return listing_capture::run([&](int lis) {
      BFSPEED(nmot_, ifsbc, ntot_, speedx, 3, arrays.isym, lis, fmterms, ikappa, pm::grid.nslot, pm::grid.maxsh, jou4);
    });
  }
};

// The m-terms of a uniform stream (ux, uy) at coefficient i, in double precision.
std::vector<double> uniform_mterms(int nmot, const D3& n, double ux, double uy, int i) {
  std::vector<double> m(nmot + 1, 0.0);
  m[4] = -n[2] * uy;
  m[5] = n[2] * ux;
  m[6] = n[0] * uy - n[1] * ux;
  for (int j = 7; j <= nmot; ++j)
    m[j] = pm::kinematics.dnvec(1, j, i) * ux + pm::kinematics.dnvec(2, j, i) * uy;
  return m;
}

TEST_F(Bfspeed, WithoutBaseFlowOrWithAZeroOneTheUniformStreamGivesNCrossU) {
  for (const int ifsbc : {0, -2, 2}) {
    model(8);
    frame_velocity(1.5f, -0.3f, 0.0f);
    // IFSBC <= 0 clears whatever base flow is there; with 2 the caller has cleared it
    if (ifsbc <= 0) arrays.bf_vx.fill(0.7f);
    arrays.mterm.fill(9.0f);
    arrays.bbern.fill(9.0f);
    const auto out = run(ifsbc, 1.5f);
    ASSERT_FALSE(out.stopped) << out.text;
    for (int i = 1; i <= ntot_; ++i) {
      const auto m = uniform_mterms(8, normal(i), 1.5, -0.3, i);
      for (int j = 1; j <= 8; ++j)
        EXPECT_NEAR(arrays.mterm(j, i), pm::grid.indom(i) ? m[j] : 0.0, 1e-5) << "IFSBC " << ifsbc << " mode " << j << " at " << i;
      EXPECT_EQ(arrays.bbern(i), 0.0f);
      EXPECT_EQ(arrays.bf_vx(i), 0.0f);
    }
  }
}

// v per unit speed a rotation plus a stream, U with a turn rate: W = c + Omega_W x r, K = n x
// Omega_W on the hull (0 on the free surface), and the m-terms and Bernoulli term from them.
TEST_F(Bfspeed, ScaledBaseFlowGivesTheMtermsOfTheRelativeFlowWithCurvature) {
  const float speedx = 1.2f, speedy = 0.1f, speedr = 0.05f;
  const D3 rot{0.2, -0.1, 0.3}, c0{-0.4, 0.1, 0.05};
  const struct Case {
    std::array<int, 3> ikappa;
  } cases[] = {{{1, 1, 1}}, {{0, 0, 0}}, {{0, 1, 0}}, {{1, 0, 1}}};
  for (const auto& c : cases) {
    model(8);
    frame_velocity(speedx, speedy, speedr);
    for (int i = 1; i <= ntot_; ++i) {
      const D3 r = cross(rot, xct(i));
      arrays.bf_vx(i) = static_cast<float>(c0[0] + r[0]);
      arrays.bf_vy(i) = static_cast<float>(c0[1] + r[1]);
      arrays.bf_vz(i) = static_cast<float>(c0[2] + r[2]);
    }
    const auto out = run(1, speedx, 0.0f, c.ikappa);
    ASSERT_FALSE(out.stopped) << out.text;
    const D3 omega_w{-speedx * rot[0], -speedx * rot[1], speedr - speedx * rot[2]};
    for (int i = 1; i <= ntot_; ++i) {
      if (pm::grid.indom(i) == 0) {
        EXPECT_EQ(arrays.bf_vx(i), 0.0f);
        for (int j = 1; j <= 8; ++j) EXPECT_EQ(arrays.mterm(j, i), 0.0f);
        continue;
      }
      const D3 p = xct(i), n = normal(i);
      const D3 r = cross(rot, p);
      const D3 v{speedx * (c0[0] + r[0]), speedx * (c0[1] + r[1]), speedx * (c0[2] + r[2])};
      const D3 u{speedx - speedr * p[1], speedy + speedr * p[0], 0};
      const D3 w{u[0] - v[0], u[1] - v[1], -v[2]};
      D3 k = i <= 7 * 6 + 6 * 6 ? cross(n, omega_w) : D3{0, 0, 0};
      for (int q = 0; q < 3; ++q)
        if (c.ikappa[q] == 0) k[q] = 0;
      const D3 nw = cross(n, w), rk = cross(p, k);
      const double tol = 2e-4;
      for (int q = 0; q < 3; ++q) {
        EXPECT_NEAR(arrays.mterm(q + 1, i), k[q], tol) << i;
        EXPECT_NEAR(arrays.mterm(q + 4, i), nw[q] + rk[q], tol) << i;
      }
      for (int j = 7; j <= 8; ++j)
        EXPECT_NEAR(arrays.mterm(j, i), dot(kin(pm::kinematics.dnvec, j, i), w) + dot(kin(pm::kinematics.dxct, j, i), k), tol);
      EXPECT_NEAR(arrays.bf_vx(i), v[0], 1e-5);
      EXPECT_NEAR(arrays.bf_vz(i), v[2], 1e-5);
      EXPECT_NEAR(arrays.bbern(i), -(u[0] * v[0] + u[1] * v[1]) + dot(v, v) / 2, 1e-5);
    }
  }
  const auto trace = debug_lines();
  EXPECT_NE(std::find(trace.begin(), trace.end(), " Enter MJTERM_KAPPA:"), trace.end());
  EXPECT_NE(std::find(trace.begin(), trace.end(), " Enter KAPPA_EDGE:"), trace.end());
}

// The limiter compares |m5 / r5| and |m6 / r6| with FMTERMS, r5 = fvx nz, r6 = nx fvy - ny fvx;
// on the vertical side nz = 0 and only the yaw ratio counts.
TEST_F(Bfspeed, LimiterReplacesOnlyPointsBeyondTheRatioAndSkipsAZeroReference) {
  const struct Case {
    const char* name;
    float fmterms;
    float bf_vx;        // base flow per unit speed along x on the vertical side
    bool replaced;
  } cases[] = {
      {"no limiter", 0.0f, -0.8f, false},
      {"below 1 never replaces", 0.9f, -0.8f, false},
      {"yaw ratio 1.68 above 1.5", 1.5f, -0.8f, true},
      {"yaw ratio 1.08 below 1.5, pitch reference zero", 1.5f, -0.2f, false},
      {"yaw ratio 1.08 above 1", 1.0f, -0.2f, true},
  };
  for (const auto& c : cases) {
    model();
    frame_velocity(1.0f, 0.0f, 0.0f);
    for (int i = 1; i <= ntot_; ++i) {
      // W = (1 - bf_vx, -0.3 x, 0): K = n x (0, 0, -0.3) = (-0.3, 0, 0) on the side, so that its
      // pitch m-term z K1 is not zero while the pitch reference fvx nz is
      arrays.bf_vx(i) = c.bf_vx;
      arrays.bf_vy(i) = 0.3f * pm::grid.xct(1, i);
    }
    const auto out = run(1, 1.0f, c.fmterms);
    ASSERT_FALSE(out.stopped) << out.text;
    for (int i = 7 * 6 + 1; i <= 7 * 6 + 6 * 6; ++i) {
      if (pm::grid.indom(i) == 0) continue;
      const auto m = uniform_mterms(6, normal(i), 1.0, 0.0, i);
      bool same = true;
      for (int j = 1; j <= 6; ++j) same = same && std::abs(arrays.mterm(j, i) - m[j]) < 1e-6;
      EXPECT_EQ(same, c.replaced) << c.name << " at " << i;
      if (!c.replaced) {
        EXPECT_NE(arrays.mterm(5, i), 0.0f) << c.name << ": the pitch ratio would divide by zero here";
      }
    }
  }
}

TEST_F(Bfspeed, MemoryFlowIsAddedAndConsumed) {
  model();
  frame_velocity(1.0f, 0.0f, 0.0f);
  for (int i = 1; i <= ntot_; ++i) {
    arrays.bf_vx(i) = 0.1f;
    arrays.memflow_sum1(i) = 3.0f;
    arrays.memflow_vec(1, i) = 0.02f * i;
    arrays.memflow_vec(2, i) = -0.01f;
    arrays.memflow_vec(3, i) = 0.005f;
  }
  ASSERT_FALSE(run(4, 2.0f).stopped);
  for (int i = 1; i <= ntot_; ++i) {
    if (pm::grid.indom(i) == 0) {
      EXPECT_EQ(arrays.memflow_sum1(i), 3.0f) << "points without collocation keep their memory flow";
      EXPECT_EQ(arrays.memflow_vec(1, i), 0.02f * i);
      continue;
    }
    const double vx = 0.2 + 0.02f * i, vy = -0.01, vz = 0.005;
    EXPECT_NEAR(arrays.bf_vx(i), vx, 1e-6);
    EXPECT_NEAR(arrays.bf_vy(i), vy, 1e-7);
    EXPECT_NEAR(arrays.bbern(i), -vx + (vx * vx + vy * vy + vz * vz) / 2, 1e-6);
    EXPECT_EQ(arrays.memflow_sum1(i), 0.0f);
    for (int c = 1; c <= 3; ++c) EXPECT_EQ(arrays.memflow_vec(c, i), 0.0f);
  }
}

TEST_F(Bfspeed, UnwritableDebugLogStopsTheRun) {
  model();
  frame_velocity(1.0f, 0.0f, 0.0f);
  ASSERT_EQ(fio::CLOSE(kDebugLogUnit), 0);
  fio::OpenSpec spec;
  spec.file = "debug.log";
  spec.status = "OLD";
  spec.action = "READ";
  ASSERT_EQ(fio::OPEN(kDebugLogUnit, spec), 0);
  const auto out = run(1, 1.0f);
  EXPECT_TRUE(out.stopped);
  EXPECT_EQ(out.status, 0);
  EXPECT_EQ(out.text, " ERROR: Not able to write into debug.log.\n");
}

// A sharp stem on the centreplane: a hull sheet of two vertical faces meeting at x = 0, y = 0
// with the entrance half-angle alpha, m panels a side (full model) or the port face alone (half
// model). Coefficient (l, j) of the full sheet sits at the distance s = (l - m - 1.5) h from the
// stem along the face, so that the sides of panels m + 1 and m + 2 lie on y = 0; the half sheet's
// coefficient l is the full sheet's l + m. Every panel's corners, area and the normal of its face
// are set here.
class BfspeedStem : public SteadyFlowTest {
 protected:
  static constexpr int kM = 4, kNv = 6;
  static constexpr double kH = 0.1, kHz = 0.08, kAlpha = 0.35;
  static D3 at(double s, double z) {
    return {-std::abs(s) * std::cos(kAlpha), s * std::sin(kAlpha), z};
  }
  void stem(bool half) {
    const int nu = half ? kM + 2 : 2 * kM + 2, shift = half ? kM : 0;
    Sheet sh;
    sh.nu = nu;
    sh.nv = kNv;
    sh.type = 2;
    sh.pos = [=](int l, int j) { return at((l + shift - kM - 1.5) * kH, -0.6 + (j - 1) * kHz); };
    build({sh}, 6, half ? 1 : 0);
    auto& g = pm::grid;
    for (int j = 1; j <= kNv; ++j)
      for (int l = 1; l <= nu; ++l) {
        const int i = (j - 1) * nu + l;
        const double s0 = (l + shift - kM - 2) * kH, s1 = s0 + kH;
        const double z0 = -0.6 + (j - 1.5) * kHz, z1 = z0 + kHz;
        const D3 c[4] = {at(s0, z0), at(s1, z0), at(s1, z1), at(s0, z1)};
        for (int k = 0; k < 4; ++k)
          for (int r = 0; r < 3; ++r) g.panel_corners(4 * r + k + 1, i) = static_cast<float>(c[k][r]);
        g.panel_moments(1, i) = static_cast<float>(kH * kHz);
        const double side = s0 + kH / 2 > 0 ? 1.0 : -1.0;
        const D3 n = unit(cross(D3{-side * std::cos(kAlpha), std::sin(kAlpha), 0}, D3{0, 0, 1}));
        for (int r = 0; r < 3; ++r) g.nvec(r + 1, i) = static_cast<float>(n[r]);
      }
    arrays.mode_is_sym.resize(6);
    for (int k = 1; k <= 6; ++k) arrays.mode_is_sym(k) = k % 2 == 1;
    frame_velocity(1.0f, 0.0f, 0.0f);
    const auto out = listing_capture::run([&](int lis) {
      BFSPEED(nmot_, 1, ntot_, 1.0f, 1, half ? 1 : 0, lis, 0.0f, {1, 1, 1}, g.nslot, g.maxsh, 14);
    });
    ASSERT_FALSE(out.stopped) << out.text;
  }
};

// The stream meets the stem: the panels beside it take the line term n (W . nu) l / A in the
// modes even in y (surge, pitch), while the odd ones (sway, roll, yaw) keep the m-terms of the
// stream alone, n x W, since their line terms cancel across the centreplane. The full model
// and the half model give the same m-terms on the port face.
TEST_F(BfspeedStem, OddModesTakeNoLineTermOnAFullOrAHalfModel) {
  stem(false);
  const FArray<float, 2> full = arrays.mterm;
  stem(true);
  const FArray<float, 2>& half = arrays.mterm;
  const int nu_full = 2 * kM + 2, nu_half = kM + 2;
  int beside = 0;
  for (int j = 2; j <= kNv - 1; ++j)
    for (int l = 2; l <= nu_half - 1; ++l) {
      const int ih = (j - 1) * nu_half + l, ifull = (j - 1) * nu_full + l + kM;
      const D3 n{pm::grid.nvec(1, ih), pm::grid.nvec(2, ih), pm::grid.nvec(3, ih)};
      const D3 x{pm::grid.xct(1, ih), pm::grid.xct(2, ih), pm::grid.xct(3, ih)};
      // the uniform stream W = (1, 0, 0); beside the stem the flux through the side on y = 0
      double flux = 0;
      if (l == 2) {
        ++beside;
        flux = std::cos(kAlpha) * kHz / (kH * kHz);
      }
      const double want[6] = {n[0] * flux, n[1] * 0.0, n[2] * flux, 0.0, n[2] + x[2] * n[0] * flux - x[0] * n[2] * flux,
                              -n[1]};
      for (int k = 1; k <= 6; ++k) {
        EXPECT_NEAR(half(k, ih), want[k - 1], 1e-4 * (1 + std::abs(want[k - 1]))) << "half, mode " << k << ", l " << l;
        EXPECT_NEAR(full(k, ifull), half(k, ih), 1e-5 * (1 + std::abs(want[k - 1]))) << "full, mode " << k << ", l " << l;
      }
    }
  EXPECT_EQ(beside, kNv - 2);
}

class BfspeedPerMode : public Bfspeed {
 protected:
  void records(int count, int short_record = 0) {
    fio::OpenSpec spec;
    spec.file = "run.jou4";
    spec.status = "REPLACE";
    spec.form = "UNFORMATTED";
    ASSERT_EQ(fio::OPEN(14, spec), 0);
    for (int r = 1; r <= count; ++r) {
      const int n = r == short_record ? ntot_ - 1 : ntot_;
      FArray<float, 1> x({1, n}), y({1, n}), z({1, n});
      for (int i = 1; i <= n; ++i) {
        x(i) = 100.0f * r + i;
        y(i) = -100.0f * r - i;
        z(i) = 0.5f * r + 0.001f * i;
      }
      ASSERT_EQ(pm::write_mode_record(14, n, x, y, z), 0);
    }
    ASSERT_EQ(fio::REWIND(14), 0);
  }
  void per_mode_arrays() {
    arrays.dbvel.resize(3, ntot_, nmot_);
    arrays.dbvel.fill(7.0f);
    arrays.bvel0.resize(3, ntot_);
    arrays.mterm.fill(7.0f);
    arrays.bbern.fill(7.0f);
  }
};

TEST_F(BfspeedPerMode, ReadsModes345ScalesTheFlowAndZeroesWhatNoRecordFills) {
  for (const int isym : {0, 1}) {
    model(6, isym);
    per_mode_arrays();
    records(4);  // one record more than read
    for (int i = 1; i <= ntot_; ++i) {
      arrays.bf_vx(i) = 0.01f * i;
      arrays.bf_vy(i) = -0.5f;
      arrays.bf_vz(i) = 0.25f;
    }
    const auto out = run(3, 2.0f);
    ASSERT_FALSE(out.stopped) << out.text;
    const int record_of[7] = {0, 0, 0, 1, 2, 3, 0};
    for (int i = 1; i <= ntot_; ++i) {
      for (int k = 1; k <= 6; ++k) {
        const int r = record_of[k];
        EXPECT_EQ(arrays.dbvel(1, i, k), r ? 100.0f * r + i : 0.0f) << k;
        EXPECT_EQ(arrays.dbvel(2, i, k), r ? -100.0f * r - i : 0.0f) << k;
        EXPECT_EQ(arrays.dbvel(3, i, k), r ? 0.5f * r + 0.001f * i : 0.0f) << k;
        EXPECT_EQ(arrays.mterm(k, i), 0.0f);
      }
      EXPECT_EQ(arrays.bbern(i), 0.0f);
      EXPECT_EQ(arrays.bf_vx(i), 2.0f * (0.01f * i)) << "every point scaled, indom or not";
      EXPECT_EQ(arrays.bvel0(1, i), arrays.bf_vx(i));
      EXPECT_EQ(arrays.bvel0(2, i), -1.0f);
      EXPECT_EQ(arrays.bvel0(3, i), 0.5f);
      EXPECT_EQ(arrays.bf_vx0(i), isym == 1 ? arrays.bf_vx(i) : 0.0f);
      EXPECT_EQ(arrays.bf_vz0(i), isym == 1 ? 0.5f : 0.0f);
    }
    // the fourth record is still there: exactly three were read
    std::vector<float> x, y, z;
    std::string msg;
    ASSERT_EQ(pm::read_mode_record(14, ntot_, x, y, z, msg), 0) << msg;
    EXPECT_EQ(x[0], 401.0f);
    ASSERT_EQ(fio::CLOSE(14), 0);
    TearDown();
    SetUp();
  }
}

TEST_F(BfspeedPerMode, RefusedOptionsAndBadRecordsStopWithAMessage) {
  const struct Case {
    const char* name;
    int ifsbc, nmot, count, short_record;
    std::vector<std::string> lines;
  } cases[] = {
      {"flexible modes", 3, 8, 5, 0, {"holds records of modes 3, 4 and 5 only", "Number of modes: 8"}},
      {"a short record", 3, 6, 3, 2, {"ERROR: The .jou4 mode record holds fewer than", "Mode record of mode 4 on unit 14"}},
      {"too few records", 3, 6, 2, 0, {"Mode record of mode 5 on unit 14"}},
      {"IFSBC above 4", 5, 6, 3, 0, {"IFSBC should be 4 or less", "IFSBC = 5"}},
  };
  for (const auto& c : cases) {
    model(c.nmot);
    per_mode_arrays();
    records(c.count, c.short_record);
    const auto out = run(c.ifsbc, 1.0f);
    EXPECT_TRUE(out.stopped) << c.name;
    EXPECT_EQ(out.status, 0) << c.name;
    EXPECT_TRUE(listing_capture::has(out, " ERROR: Error detected in BFSPEED:\n")) << c.name << out.text;
    for (const auto& l : c.lines) EXPECT_TRUE(listing_capture::has(out, l)) << c.name << ": " << l << "\n" << out.text;
    TearDown();
    SetUp();
  }
}

// ---------------------------------------------------------------------------------------------
// Off-body points.

class OffBody : public SteadyFlowTest {
 protected:
  static constexpr int kNoff = 3;
  void points(int isym) {
    auto& O = offbody_arrays;
    O.file.NOFF = kNoff;
    O.noff2 = kNoff * (1 + isym);
    for (auto* v : {&O.obvx, &O.obvy, &O.obvz, &O.obbern, &O.offbern_sum}) {
      v->resize(kNoff);
      v->fill(0.0f);
    }
    O.offvel_mem.resize(3, kNoff);
    O.offvel_hist.resize({1, 5}, 3, O.noff2);
    O.offvel_hist.fill(0.0f);
    O.offbern_hist.resize({1, 5}, O.noff2);
    O.offbern_hist.fill(0.0f);
    for (int j = 1; j <= kNoff; ++j) {
      O.obvx(j) = 0.1f * j;
      O.obvy(j) = -0.05f * j;
      O.obvz(j) = 0.02f;
      for (int c = 1; c <= 3; ++c) O.offvel_mem(c, j) = 0.01f * c - 0.003f * j;
    }
  }
};

TEST_F(OffBody, BaseFlowBernoulliTermAndHistoriesByOption) {
  const float a = 1.3f, b = -0.2f;
  const struct Case {
    int ifsbc, isym, ibernoulli;
  } cases[] = {{1, 0, 3}, {1, 1, 3}, {4, 1, 1}, {0, 1, 3}};
  for (const auto& c : cases) {
    points(c.isym);
    auto& O = offbody_arrays;
    BFSPEEDOFF(c.ifsbc, a, b, c.isym, c.ibernoulli);
    if (c.ibernoulli == 3) BASEFLOW_BERNOULLI_TERMS(a, b, c.isym);
    for (int j = 1; j <= kNoff; ++j) {
      const bool flow = c.ifsbc > 0;
      const D3 v{flow ? a * 0.1f * j : 0.0, flow ? a * -0.05f * j : 0.0, flow ? a * 0.02f : 0.0};
      const D3 m{0.01 - 0.003f * j, 0.02 - 0.003f * j, 0.03 - 0.003f * j};
      const double seed = a * v[0] + b * v[1] - dot(v, v) / 2;
      const double mem = a * m[0] + b * m[1] - dot(m, m) / 2;
      EXPECT_NEAR(O.obvx(j), v[0], 1e-6);
      EXPECT_NEAR(O.obvy(j), v[1], 1e-6);
      EXPECT_NEAR(O.obvz(j), v[2], 1e-6);
      EXPECT_NEAR(O.obbern(j), flow ? -seed : 0.0, 1e-6) << "the steady term has the opposite sign of the history";
      const bool seeded = flow && c.ibernoulli == 3;
      const bool mem_seeded = c.ibernoulli == 3;
      for (int mirror = 0; mirror <= 1; ++mirror) {
        const int p = j + mirror * kNoff;
        if (mirror == 1 && c.isym == 0) break;
        const double sy = mirror ? -1 : 1;
        EXPECT_NEAR(O.offvel_hist(4, 1, p), seeded ? v[0] : 0.0, 1e-6);
        EXPECT_NEAR(O.offvel_hist(4, 2, p), seeded ? sy * v[1] : 0.0, 1e-6);
        EXPECT_NEAR(O.offvel_hist(4, 3, p), seeded ? v[2] : 0.0, 1e-6);
        EXPECT_NEAR(O.offbern_hist(4, p), seeded ? seed : 0.0, 1e-6);
        EXPECT_NEAR(O.offvel_hist(5, 2, p), mem_seeded ? sy * m[1] : 0.0, 1e-6);
        EXPECT_NEAR(O.offbern_hist(5, p), mem_seeded ? mem : 0.0, 1e-6);
        for (int level = 1; level <= 3; ++level) EXPECT_EQ(O.offbern_hist(level, p), 0.0f);
      }
      EXPECT_NEAR(O.offbern_sum(j), mem_seeded ? seed * seeded + mem : 0.0, 1e-6);
    }
  }
}

}  // namespace
}  // namespace kelvo::solver::test
