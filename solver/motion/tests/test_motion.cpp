// The equation of motion with its constraints, the Runge-Kutta start, the predictor-corrector
// and the motion step of a pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "solver/setup/tests/motion_fixture.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "solver/core/tests/solver_fixture.hpp"

namespace kelvo::solver {
namespace {

using test::Oscillator;

// ---- integration of the oscillator

TEST(MotionIntegration, DampedOscillatorConvergesWithFourthOrder) {
  std::vector<double> errors;
  // The same ten periods are run at two step sizes, so the two worst errors differ through the
  // step alone.
  for (const int per_period : {40, 80}) {
    const double period = 2.0 * M_PI;
    Oscillator o(static_cast<float>(period / per_period));
    o.start(1.0f, 0.0f);
    const int n = 10 * per_period;
    double worst = 0;
    for (int it = 1; it <= n; ++it) {
      o.step(it);
      // Time is rebuilt from the oscillator's own single-precision step, not from the double
      // period, so a rounded step size does not show up as a phase error after 800 steps.
      const double t = static_cast<double>(it) * o.dt;
      worst = std::max(worst, std::fabs(o.h.sdis(4, 3) - o.exact(1.0, 0.0, t)));
      // nothing moves the other modes
      ASSERT_EQ(o.h.sdis(4, 1), 0.0f);
    }
    errors.push_back(worst);
  }
  // Halving the step divides a fourth-order error by about 2^4 = 16. The bounds 11 and 22 bracket
  // that value, while third order (8) and fifth order (32) fall outside.
  const double ratio = errors[0] / errors[1];
  EXPECT_LT(errors[0], 1e-2);
  EXPECT_GT(ratio, 11.0) << errors[0] << " " << errors[1];
  EXPECT_LT(ratio, 22.0) << errors[0] << " " << errors[1];
}

// The start-up steps leave at levels 1 to 4 the accelerations at the ends of the steps (not at
// their mid-step stages), as the multistep formulas read them.
TEST(MotionIntegration, StartUpStepsLeaveTheAccelerationsOfTheirEnds) {
  Oscillator o(static_cast<float>(2.0 * M_PI / 40));
  o.start(1.0f, 0.0f);
  for (int it = 1; it <= 4; ++it) o.step(it);
  // After step it, level 4 holds time it dt and each lower level one step less, so after four
  // steps level l is at l dt.
  for (int l = 1; l <= 3; ++l) {
    const double t = static_cast<double>(l) * o.dt, e = 1e-5;
    // The velocity comes from a central difference of the closed form. The expected acceleration
    // then follows from the unforced equation, -w^2 x - 2 zeta w v.
    const double x = o.exact(1.0, 0.0, t), v = (o.exact(1.0, 0.0, t + e) - o.exact(1.0, 0.0, t - e)) / (2 * e);
    EXPECT_NEAR(o.h.sdisddot(l, 3), -o.w * o.w * x - 2 * o.zeta * o.w * v, 1e-4) << l;
  }
}

// With constant acceleration one step is exact up to rounding: h = 0.05 and a = 3 give a
// displacement of 0.05^2 * 3 / 2 = 0.00375 and a velocity of 0.15.
TEST(MotionIntegration, ConstantForceFromRestAfterOneRungeKuttaStep) {
  const float h = 0.05f, a = 3.0f;
  Oscillator o(h);
  o.force_of = [&](int, int k) { return k == 1 ? a : 0.0f; };
  o.M(3, 3) = 1.0f;
  o.VM(3, 3) = 0.0f;
  o.start(0.0f, 0.0f);
  o.step(1);
  EXPECT_NEAR(o.h.sdis(4, 1), h * h * a / 2.0, 1e-7);
  EXPECT_NEAR(o.h.sdisdot(4, 1), h * a, 1e-6);
  EXPECT_NEAR(o.h.sacc(4, 1), a, 1e-6);
}

// A velocity of 0.2 over a step of 0.1 adds 0.02 per step. Eight steps go through the start-up and
// on into the multistep passes, so a jump at the change-over would show.
TEST(MotionIntegration, FreeModeWithoutForceKeepsItsVelocity) {
  Oscillator o(0.1f);
  o.force_of = [](int, int) { return 0.0f; };
  o.start(0.5f, 0.2f);
  for (int it = 1; it <= 8; ++it) {
    o.step(it);
    EXPECT_NEAR(o.h.sdis(4, 3), 0.5 + 0.02 * it, 2e-6) << it;
    EXPECT_NEAR(o.h.sdisdot(4, 3), 0.2, 1e-7);
  }
}

TEST(MotionIntegration, RungeKuttaPassesRunAtHalfAndFullStep) {
  Oscillator o(0.2f);
  o.start(1.0f, 0.0f);
  // The passes are called directly, so the run control is set by hand: step 3 ends at t1 = 0.6,
  // and its middle is 0.6 - 0.2 / 2 = 0.5. The first two passes belong to the middle, the last two
  // to the end.
  o.rc.it = 3;
  o.rc.dt0 = 0.2f;
  o.rc.t1 = 0.6f;
  o.rc.rk_stage = 1;
  const float times[] = {0.5f, 0.5f, 0.6f, 0.6f};
  const float steps[] = {0.1f, 0.1f, 0.2f, 0.2f};
  for (int p = 1; p <= 4; ++p) {
    o.rc.pass = p;
    MOTION(o.model, o.rc, o.in, o.h, o.att);
    // Each pass moves the stage on by one, so it stands at 5 after the fourth, and the multistep
    // flag must stay off throughout.
    EXPECT_EQ(o.rc.rk_stage, p + 1);
    EXPECT_EQ(o.rc.multistep, 0);
    EXPECT_FLOAT_EQ(o.rc.t, times[p - 1]) << p;
    EXPECT_FLOAT_EQ(o.rc.dt, steps[p - 1]) << p;
  }
}

// The ship track under a constant yaw advances U h (cos psi, sin psi) per step, in the start-up
// steps and in both multistep passes; a linear run keeps it at U t.
TEST(MotionIntegration, TrackFollowsSpeedAndYaw) {
  // ILIN = 1 turns the track with the yaw and ILIN = 0 ignores it. After seven steps the distance
  // is 2 * 0.7 = 1.4, so the turned track is at about (1.155, 0.790) and the linear one at (1.4,
  // 0).
  for (const int ilin : {1, 0}) {
    SCOPED_TRACE(ilin);
    Oscillator o(0.1f);
    o.model.ILIN = ilin;
    o.model.SPEEDX = 2.0f;
    o.force_of = [](int, int) { return 0.0f; };
    o.SDIS0(6) = 0.6f;
    o.start(0.0f, 0.0f);
    for (int it = 1; it <= 7; ++it) {
      o.step(it);
      const double t = 0.1 * it;
      const double x = ilin ? 2.0 * t * std::cos(0.6) : 2.0 * t, y = ilin ? 2.0 * t * std::sin(0.6) : 0.0;
      EXPECT_NEAR(o.h.x0tvg(4), x, 2e-6) << it;
      EXPECT_NEAR(o.h.y0tvg(4), y, 2e-6) << it;
    }
  }
}

// Constant accelerations over the four levels: predictor and corrector give the exact
// quadratic motion and its integral.
TEST(MotionIntegration, PredictorCorrectorExactForConstantAcceleration) {
  const double a = 0.8, v0 = -0.3, x0 = 0.25, h = 0.1;
  Oscillator o(static_cast<float>(h));
  auto x = [&](double t) { return x0 + v0 * t + a * t * t / 2; };
  auto X = [&](double t) { return x0 * t + v0 * t * t / 2 + a * t * t * t / 6; };
  for (int l = 1; l <= 5; ++l) {
    // Level 4 is time zero and level 5 is one step ahead, so levels 1 to 3 lie at -3h, -2h and -h.
    const double t = (l - 4) * h;
    o.h.sdis(l, 2) = static_cast<float>(x(t));
    o.h.sdisdot(l, 2) = static_cast<float>(v0 + a * t);
    o.h.sdisddot(l, 2) = static_cast<float>(a);
    o.h.sdisint(l, 2) = static_cast<float>(X(t));
    o.h.sforce(l, 2) = static_cast<float>(a);
  }
  // Stage 1 solves the accelerations of level 4 and predicts level 5; stage 2 solves them at level
  // 5 and corrects it. Both must reach velocity -0.3 + 0.08 = -0.22 and displacement 0.25 - 0.03 +
  // 0.004 = 0.224.
  for (const int stage : {1, 2}) {
    SCOPED_TRACE(stage);
    MOTION_AB4(o.model, stage, o.dt, o.h, o.att);
    EXPECT_NEAR(o.h.sdisdot(5, 2), v0 + a * h, 1e-6);
    EXPECT_NEAR(o.h.sdis(5, 2), x(h), 1e-6);
    EXPECT_NEAR(o.h.sdisint(5, 2), X(h), 1e-6);
    EXPECT_NEAR(o.h.sacc(stage == 1 ? 4 : 5, 2), a, 1e-6);
  }
}

// ---- constraints

struct ConstraintCase {
  const char* what;
  std::vector<int> fixed;   // modes with MFFB = 0
  // The point, in body axes, whose translation is held; it brings the lever arms into the rows.
  float X, Y, Z;
  std::vector<std::vector<float>> rows, cols;  // per constraint: entries 1..6 of row and column
};

// Each fixed mode adds one row and one column behind the nmot equations. With surge held at (0, 0,
// Z) the point accelerates by a1 + Z alpha2, hence the entries 1 and Z in places 1 and 5; the
// column holds the same numbers with the opposite sign.
TEST(MotionConstraints, RowsAndColumnsAtZeroAngles) {
  const float Z = 1.5f;
  const ConstraintCase cases[] = {
      {"fixed heave at the origin", {3}, 0, 0, 0, {{0, 0, 1, 0, 0, 0}}, {{0, 0, -1, 0, 0, 0}}},
      {"fixed surge at (0, 0, Z)", {1}, 0, 0, Z, {{1, 0, 0, 0, Z, 0}}, {{-1, 0, 0, 0, -Z, 0}}},
      {"fixed pitch", {5}, 0.3f, 0, 0, {{0, 0, 0, 0, 1, 0}}, {{0, 0, 0, 0, -1, 0}}},
      {"surge and yaw, translation first", {6, 1}, 0, 0, Z,
       {{1, 0, 0, 0, Z, 0}, {0, 0, 0, 0, 0, 1}}, {{-1, 0, 0, 0, -Z, 0}, {0, 0, 0, 0, 0, -1}}},
      // a fixed flexible mode: the row and column of its own acceleration (checked below)
      {"fixed flexible mode", {7}, 0, 0, 0, {{0, 0, 0, 0, 0, 0}}, {{0, 0, 0, 0, 0, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FArray<int, 1> mffb(100);
    mffb.fill(1);
    // The order of the list has no effect, since it only clears flags. For {6, 1} surge still
    // takes row 9 and yaw row 10.
    for (int k : c.fixed) mffb(k) = 0;
    const int nmot = 8, ndof = nmot + static_cast<int>(c.fixed.size());
    FArray<float, 2> A(ndof, ndof);
    BodyAttitude att(nmot);
    // The start value of -1 shows that CONSTR sets the count itself; it must come back as nmot
    // plus the number of constraints.
    int im = -1;
    CONSTR(nmot, ndof, im, A, mffb, c.X, c.Y, c.Z, att.EUL, att.EULT, att.TMAT);
    ASSERT_EQ(im, nmot + static_cast<int>(c.rows.size()));
    for (std::size_t r = 0; r < c.rows.size(); ++r)
      for (int i = 1; i <= 6; ++i) {
        EXPECT_FLOAT_EQ(A(nmot + 1 + r, i), c.rows[r][i - 1]) << r << " " << i;
        EXPECT_FLOAT_EQ(A(i, nmot + 1 + r), c.cols[r][i - 1]) << r << " " << i;
      }
    // Modes above 6 have no lever arm: a fixed one has 1 in its own place of the row and -1 in the
    // column, and the free ones must stay at zero there.
    for (int k = 7; k <= nmot; ++k) {
      const bool fixed = std::find(c.fixed.begin(), c.fixed.end(), k) != c.fixed.end();
      EXPECT_FLOAT_EQ(A(nmot + 1, k), fixed ? 1.0f : 0.0f) << "mode " << k;
      EXPECT_FLOAT_EQ(A(k, nmot + 1), fixed ? -1.0f : 0.0f) << "mode " << k;
    }
  }
}

// At any attitude a translation row gives the earth component j of the acceleration of the
// reference point, (R (a + alpha x p))_j, and its column is minus the earth axis j in body axes
// with its moment about p.
TEST(MotionConstraints, TranslationRowIsThePointAccelerationAtAnyAttitude) {
  MotionHistories h;
  h.allocate(6);
  h.sdis(5, 4) = 0.3f, h.sdis(5, 5) = -0.2f, h.sdis(5, 6) = 1.1f;
  BodyAttitude att(6);
  // SETEUL takes one less than the level it reads, so 4 means the angles just put into level 5.
  SETEUL(6, 1, 4, h, att, 0.0f, 0);
  const double p[3] = {0.4, -0.7, 1.2}, acc[3] = {0.1, 0.2, -0.3}, alpha[3] = {0.5, -0.25, 0.75};
  // This is alpha x p; the numbers give (0.225, -0.3, -0.25).
  const double pa[3] = {alpha[1] * p[2] - alpha[2] * p[1], alpha[2] * p[0] - alpha[0] * p[2],
                        alpha[0] * p[1] - alpha[1] * p[0]};
  // Only one translation is fixed at a time, each with a new matrix, so its constraint is always
  // row and column 7.
  for (int j = 1; j <= 3; ++j) {
    FArray<int, 1> mffb(100);
    mffb.fill(1);
    mffb(j) = 0;
    FArray<float, 2> A(7, 7);
    int im = 0;
    CONSTR(6, 7, im, A, mffb, float(p[0]), float(p[1]), float(p[2]), att.EUL, att.EULT, att.TMAT);
    double row = 0, ref = 0;
    for (int i = 1; i <= 3; ++i) row += A(7, i) * acc[i - 1] + A(7, 3 + i) * alpha[i - 1];
    // Row j of EUL turns a body vector into earth component j. The point acceleration is therefore
    // first summed in body axes and then projected.
    for (int i = 1; i <= 3; ++i) ref += double(att.EUL(j, i)) * (acc[i - 1] + pa[i - 1]);
    EXPECT_NEAR(row, ref, 1e-6) << j;
    for (int i = 1; i <= 3; ++i) EXPECT_FLOAT_EQ(A(i, 7), -att.EUL(j, i));
  }
}

// The right-hand sides: minus the centripetal part of the point acceleration for a fixed
// translation; T (Edot Theta-dot) for a fixed angle, Edot from differences in double.
TEST(MotionConstraints, RightHandSidesOfANonlinearRun) {
  MotionHistories h;
  h.allocate(6);
  const double f = 0.3, t = -0.2, s = 1.1, fd = 0.2, td = -0.15, sd = 0.35;
  h.sdis(5, 4) = float(f), h.sdis(5, 5) = float(t), h.sdis(5, 6) = float(s);
  h.sdisdot(5, 1) = 1.0f, h.sdisdot(5, 2) = -0.5f, h.sdisdot(5, 3) = 0.2f;
  h.sdisdot(5, 4) = float(fd), h.sdisdot(5, 5) = float(td), h.sdisdot(5, 6) = float(sd);
  BodyAttitude att(6);
  SETEUL(6, 1, 4, h, att, 0.0f, 0);
  FArray<int, 1> mffb(100);
  mffb.fill(1);
  // Sway and roll are fixed, and the constraints are numbered in mode order, so sway has its
  // right-hand side in b(7) and roll in b(8).
  mffb(2) = 0;
  mffb(4) = 0;
  FArray<float, 1> b(8);
  const float p[3] = {0.4f, -0.7f, 1.2f};
  CONSTR_RHS(6, 8, p[0], p[1], p[2], h.svel, h.sdis, h.sdisdot, att.EUL, mffb, b, att.TMAT);
  double V[3], w[3];
  // The body velocities are read back from level 5, where the test itself put only the earth
  // rates. The reference thus uses the same V and w that CONSTR_RHS is given.
  for (int i = 0; i < 3; ++i) V[i] = h.svel(5, 1 + i), w[i] = h.svel(5, 4 + i);
  auto cross = [](const double* a, const double* c, double* r) {
    r[0] = a[1] * c[2] - a[2] * c[1], r[1] = a[2] * c[0] - a[0] * c[2], r[2] = a[0] * c[1] - a[1] * c[0];
  };
  double wv[3], wp[3], wwp[3], pd[3] = {p[0], p[1], p[2]};
  cross(w, V, wv);
  cross(w, pd, wp);
  cross(w, wp, wwp);
  double ref = 0;
  // The part of the point acceleration that does not depend on the unknowns is w x V + w x (w x
  // p). It goes to the right-hand side with a minus sign, along earth axis 2.
  for (int i = 0; i < 3; ++i) ref -= double(att.EUL(2, i + 1)) * (wv[i] + wwp[i]);
  EXPECT_NEAR(b(7), ref, 1e-6);
  // E, stored row by row, turns the rates of the three angles into body angular velocity. Yaw does
  // not appear in it, so only roll and pitch are shifted for the difference below.
  auto E = [](double ff, double tt) {
    return std::array<double, 9>{1, 0, -std::sin(tt), 0, std::cos(ff), std::sin(ff) * std::cos(tt),
                                 0, -std::sin(ff), std::cos(ff) * std::cos(tt)};
  };
  const double e = 1e-6;
  const auto Ep = E(f + fd * e, t + td * e), Em = E(f - fd * e, t - td * e);
  const double rates[3] = {fd, td, sd};
  double c[3] = {0, 0, 0};
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) c[i] += (Ep[3 * i + k] - Em[3 * i + k]) / (2 * e) * rates[k];
  double ref_angle = 0;
  for (int k = 0; k < 3; ++k) ref_angle += double(att.TMAT(1, k + 1)) * c[k];
  EXPECT_NEAR(b(8), ref_angle, 1e-6);
}

TEST(MotionConstraints, LinearRunHasNoConstraintRightHandSide) {
  std::vector<float> acc[2];
  for (int moving = 0; moving < 2; ++moving) {
    Oscillator o(0.1f);
    o.MFFB(1) = 0;
    o.model.ndof = 7;
    o.model.ZMTN = 0.5f;
    // In the second run the body has velocities that would give centripetal terms in a nonlinear
    // run. Here they must change nothing, which is why the two solutions, including the constraint
    // unknown x(7), are compared exactly.
    if (moving) {
      for (int k = 1; k <= 6; ++k) o.h.svel(5, k) = 0.3f * k, o.h.sdisdot(5, k) = 0.2f * k;
    }
    const float f[6] = {1, 2, 3, 4, 5, 6};
    const FArray<float, 1> x = solve_equation_of_motion(o.model, o.h, o.att, f, nullptr);
    for (int k = 1; k <= 7; ++k) acc[moving].push_back(x(k));
  }
  EXPECT_EQ(acc[0], acc[1]);
  EXPECT_NEAR(acc[0][0] + 0.5f * acc[0][4], 0.0f, 1e-6);  // surge + Z pitch acceleration held
}

using MotionStops = test::InScratchDir;

// Six modes with one of them fixed need seven unknowns, but both routines are given room for six.
TEST_F(MotionStops, MoreConstraintsThanRoomStopTheRun) {
  for (const bool rhs : {false, true}) {
    SCOPED_TRACE(rhs ? "CONSTR_RHS" : "CONSTR");
    const int status = test::run_with_listing("listing", [rhs] {
      // The stop message is read back from debug.log, so unit 123 must be connected to that file
      // before the routine runs.
      ASSERT_EQ(test::open_text(123, "debug.log"), 0);
      FArray<int, 1> mffb(100);
      mffb.fill(1);
      mffb(1) = 0;
      BodyAttitude att(6);
      if (rhs) {
        FArray<float, 2> v({1, 5}, 6);
        FArray<float, 1> b(6);
        CONSTR_RHS(6, 6, 0, 0, 0, v, v, v, att.EUL, mffb, b, att.TMAT);
      } else {
        FArray<float, 2> A(6, 6);
        int im = 0;
        CONSTR(6, 6, im, A, mffb, 0, 0, 0, att.EUL, att.EULT, att.TMAT);
      }
    });
    EXPECT_NE(status, -1);
    const auto lines = test::lines_of("debug.log");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], rhs ? " ERROR: detected in CONSTR_RHS: im > ndof " : " ERROR: Error detected in CONSTR: im > ndim ");
  }
}

// ---- the solve, in the small solver and (above 56 unknowns) by LU factorisation

// Gaussian elimination with partial pivoting in double precision.
std::vector<double> reference_solve(std::vector<double> a, std::vector<double> b, int n) {
  // The matrix is read column by column, with entry (r, c) at r + n c, and the copy taken from an
  // FArray relies on that layout. A transposed matrix would swap the constraint rows with their
  // columns of opposite sign. Pivoting is needed because the constraint rows have zeros on the
  // diagonal.
  for (int c = 0; c < n; ++c) {
    int piv = c;
    for (int r = c + 1; r < n; ++r)
      if (std::fabs(a[r + n * c]) > std::fabs(a[piv + n * c])) piv = r;
    for (int k = 0; k < n; ++k) std::swap(a[c + n * k], a[piv + n * k]);
    std::swap(b[c], b[piv]);
    for (int r = c + 1; r < n; ++r) {
      const double f = a[r + n * c] / a[c + n * c];
      for (int k = c; k < n; ++k) a[r + n * k] -= f * a[c + n * k];
      b[r] -= f * b[c];
    }
  }
  std::vector<double> x(n);
  // Back substitution runs from the last row up, as each row needs the unknowns behind it.
  for (int r = n - 1; r >= 0; --r) {
    double s = b[r];
    for (int k = r + 1; k < n; ++k) s -= a[r + n * k] * x[k];
    x[r] = s / a[r + n * r];
  }
  return x;
}

// The system has nmot plus fixed.size() unknowns, and that sum, not nmot, decides which solver
// runs.
struct SizeCase {
  int nmot;
  std::vector<int> fixed;
};

TEST(MotionSolve, AgreesWithDoublePrecisionAtEverySize) {
  // The unknowns number 6, 13, 56, 57, 60 and 83, so the change of solver above 56 is tested on
  // both sides. The case {55, {1, 5}} crosses it only through its two constraints.
  const SizeCase cases[] = {{6, {}}, {12, {3}}, {56, {}}, {55, {1, 5}}, {60, {}}, {80, {2, 4, 6}}};
  std::mt19937 gen(7);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nmot);
    const int n = c.nmot, ndof = n + static_cast<int>(c.fixed.size());
    FArray<float, 2> M(n, n), VM(n, n);
    for (int j = 1; j <= n; ++j)
      for (int i = 1; i <= j; ++i) {
        // Both matrices are symmetric. Their sum has about 5 on the diagonal and at most 0.15
        // elsewhere, which keeps the system well conditioned enough for single precision to meet
        // the 2e-5 tolerance.
        M(i, j) = M(j, i) = 0.1f * u(gen) + (i == j ? 4.0f : 0.0f);
        VM(i, j) = VM(j, i) = 0.05f * u(gen) + (i == j ? 1.0f : 0.0f);
      }
    FArray<int, 1> mffb(100);
    mffb.fill(1);
    for (int k : c.fixed) mffb(k) = 0;
    MotionModel m;
    m.nmot = n, m.ndof = ndof, m.M = &M, m.VM = &VM, m.MFFB = &mffb, m.ZMTN = 0.5f;
    MotionHistories h;
    h.allocate(n);
    BodyAttitude att(n);
    std::vector<float> f(n);
    for (float& v : f) v = u(gen);
    const FArray<float, 1> x = solve_equation_of_motion(m, h, att, f.data(), nullptr);
    // the same system in double
    FArray<float, 2> A(ndof, ndof);
    for (int j = 1; j <= n; ++j)
      for (int i = 1; i <= n; ++i) A(i, j) = M(i, j) + VM(i, j);
    int im = 0;
    // The point must agree with ZMTN = 0.5 in the model above, or the two systems would have
    // different lever arms.
    CONSTR(n, ndof, im, A, mffb, 0, 0, 0.5f, att.EUL, att.EULT, att.TMAT);
    // The constraint entries of the right-hand side stay zero because the body is given no
    // velocity.
    std::vector<double> ad(A.begin(), A.end()), bd(ndof, 0.0);
    for (int k = 0; k < n; ++k) bd[k] = f[k];
    const std::vector<double> ref = reference_solve(ad, bd, ndof);
    for (int k = 1; k <= ndof; ++k) EXPECT_NEAR(x(k), ref[k - 1], 2e-5) << k;
  }
}

TEST_F(MotionStops, SingularSystemStopsTheRun) {
  // 6 unknowns go to the small solver and 60 to the LU factorisation; each has to report the
  // singular matrix by itself.
  for (const int n : {6, 60}) {
    SCOPED_TRACE(n);
    FArray<float, 2> M(n, n), VM(n, n);
    // The loop ends before n, so the last row and column are wholly zero and no row exchange can
    // find a pivot for them.
    for (int k = 1; k < n; ++k) M(k, k) = 1.0f;  // the last mode has no mass
    FArray<int, 1> mffb(100);
    mffb.fill(1);
    MotionModel m;
    m.nmot = n, m.ndof = n, m.M = &M, m.VM = &VM, m.MFFB = &mffb;
    MotionHistories h;
    h.allocate(n);
    BodyAttitude att(n);
    std::vector<float> f(n, 1.0f);
    const int status = test::run_with_listing("listing", [&] {
      ASSERT_EQ(test::open_text(123, "debug.log"), 0);
      (void)solve_equation_of_motion(m, h, att, f.data(), nullptr);
    });
    EXPECT_GT(status, -1);
    const std::string listing = test::slurp("listing");
    EXPECT_NE(listing.find("Singular matrix"), std::string::npos) << listing;
  }
}

// The slender-element added mass joins rows and columns 1 to 6: the multistep passes take it
// from the level they solve, the start-up stages from the last evaluation.
TEST(MotionSolve, SlenderElementAddedMassOfTheSolvedLevel) {
  Oscillator o(0.1f);
  FArray<float, 3> hist({1, 5}, 6, 6);
  FArray<float, 2> last(6, 6);
  // Every source holds a different mass, so the result tells which one was read. With a force of 2
  // and a base mass of 1, level 4 gives 2 / (1 + 1) = 1, level 5 gives 2 / (1 + 3) = 0.5 and the
  // last evaluation 2 / (1 + 4) = 0.4. Reading level 3 by mistake would give 2 / 8 = 0.25.
  hist(4, 1, 1) = 1.0f, hist(5, 1, 1) = 3.0f, hist(3, 1, 1) = 7.0f, last(1, 1) = 4.0f;
  hist(4, 2, 1) = 0.0f;
  o.model.mor_added_mass_hist = &hist;
  o.model.mor_added_mass = &last;
  // The force is the same at both levels and for the start-up stage, so only the added mass can
  // change the acceleration.
  o.h.sforce(4, 1) = 2.0f, o.h.sforce(5, 1) = 2.0f, o.h.fstage(1) = 2.0f;
  MOTION_AB4(o.model, 1, 0.1f, o.h, o.att);
  EXPECT_FLOAT_EQ(o.h.sacc(4, 1), 1.0f);
  MOTION_AB4(o.model, 2, 0.1f, o.h, o.att);
  EXPECT_FLOAT_EQ(o.h.sacc(5, 1), 0.5f);
  int stage = 1;
  MOTION_RK4(o.model, stage, 0.1f, o.h, o.att);
  EXPECT_FLOAT_EQ(o.h.sacc(4, 1), 0.4f);
  EXPECT_EQ(stage, 2);
}

TEST(MotionSolve, EarthRatesOfTheSolvedAccelerations) {
  MotionHistories h;
  h.allocate(7);
  h.sdis(4, 4) = 0.2f, h.sdis(4, 5) = 0.1f, h.sdis(4, 6) = -0.4f;
  h.sdisdot(4, 4) = 0.3f, h.sdisdot(4, 5) = -0.2f, h.sdisdot(4, 6) = 0.1f;
  BodyAttitude att(7);
  // The argument 3 stands for level 4 here, as it does in EARTH_RATES below.
  SETEUL(7, 1, 3, h, att, 0.0f, 0);
  for (int k = 1; k <= 7; ++k) h.sacc(4, k) = 0.1f * k;
  EARTH_RATES(7, h.sacc, att.EUL, att.TMAT, att.EDOT, h.sdisddot, h.sdisdot, 3);
  for (int i = 1; i <= 3; ++i) {
    double r = 0, ang = 0;
    for (int k = 1; k <= 3; ++k) {
      r += double(att.EUL(i, k)) * h.sacc(4, k);
      double e = 0;
      for (int l = 1; l <= 3; ++l) e += double(att.EDOT(k, l)) * h.sdisdot(4, 3 + l);
      // Body angular acceleration is E times the second derivatives of the angles plus Edot times
      // their rates. Solving for the second derivatives gives T (alpha - Edot Theta-dot), T being
      // the inverse of E.
      ang += double(att.TMAT(i, k)) * (h.sacc(4, 3 + k) - e);
    }
    EXPECT_NEAR(h.sdisddot(4, i), r, 1e-6);
    EXPECT_NEAR(h.sdisddot(4, 3 + i), ang, 1e-6);
  }
  // A flexible mode has no axes to turn, so its value is passed on unchanged, and level 5 must not
  // be written at all.
  EXPECT_EQ(h.sdisddot(4, 7), h.sacc(4, 7));
  EXPECT_EQ(h.sdisddot(5, 1), 0.0f);
}

// ---- the motion step without the motion solver

TEST(MotionStep, HarmonicOscillationAgainstTheClosedForm) {
  struct Case {
    int mode;
    float X, Y, Z;
  } cases[] = {{3, 0, 0, 0}, {5, 1.5f, 0, 0}, {4, 0, 0.5f, -0.8f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    Oscillator o(0.1f);
    FArray<float, 1> amp(1), phase(1), omega(1);
    amp(1) = 0.2f, omega(1) = 1.3f;
    o.in.MODE = c.mode;
    o.in.free_motion = 0;
    o.in.NOMEGA = 1;
    o.in.AMPLTD = &amp, o.in.PHASE = &phase, o.in.omega = &omega;
    o.model.XMTN = c.X, o.model.YMTN = c.Y, o.model.ZMTN = c.Z;
    // The stage is left at 3 on purpose: a prescribed oscillation has to set it back to 1.
    o.rc.it = 7, o.rc.t = 0.7f, o.rc.rk_stage = 3;
    MOTION(o.model, o.rc, o.in, o.h, o.att);
    EXPECT_EQ(o.rc.rk_stage, 1);
    // The doubles are set from float literals so that the reference starts from the same rounded
    // values as the code under test.
    const double t = 0.7f, w = 1.3f, A = 0.2f;
    const double x = A * std::cos(w * t), v = -A * w * std::sin(w * t), a = -A * w * w * std::cos(w * t);
    const FArray<float, 2>* ys[3] = {&o.h.sdis, &o.h.sdisdot, &o.h.sacc};
    const double ref[3] = {x, v, a};
    for (int q = 0; q < 3; ++q) {
      double e[7] = {0, 0, 0, 0, 0, 0, 0};
      e[c.mode] = ref[q];
      // The oscillation is given at the point (X, Y, Z) but stored for the origin, so the
      // small-angle shift -(angle x p) is added. Pitch about a point at X = 1.5 therefore gives a
      // heave of 1.5 times the pitch. The same shift serves displacement, velocity and
      // acceleration.
      e[1] += e[6] * c.Y - e[5] * c.Z;
      e[2] += e[4] * c.Z - e[6] * c.X;
      e[3] += e[5] * c.X - e[4] * c.Y;
      for (int k = 1; k <= 6; ++k) EXPECT_NEAR((*ys[q])(5, k), e[k], 1e-6) << q << " " << k;
    }
    if (c.mode == 5) {
      EXPECT_NEAR(o.h.sdis(5, 3), o.h.sdis(5, 5) * 1.5f, 1e-7);
      EXPECT_EQ(o.h.sdis(5, 1), 0.0f);
    }
  }
}

TEST(MotionStep, HeldBodyKeepsItsLastPosition) {
  Oscillator o(0.1f);
  o.in.MODE = -1;
  o.in.free_motion = 0;
  // Level 5 starts with non-zero velocity and acceleration, so the zeros expected later must have
  // been written by the step.
  for (int k = 1; k <= 6; ++k) o.h.sdis(4, k) = 0.1f * k, o.h.sdisdot(5, k) = 1.0f, o.h.sacc(5, k) = 1.0f;
  o.rc.t = 2.0f, o.rc.it = 20;
  MOTION(o.model, o.rc, o.in, o.h, o.att);
  for (int k = 1; k <= 6; ++k) {
    EXPECT_EQ(o.h.sdis(5, k), 0.1f * k);
    EXPECT_EQ(o.h.sdisdot(5, k), 0.0f);
    EXPECT_EQ(o.h.sacc(5, k), 0.0f);
    // For a body held in place the integral of the displacement is position times time, 0.1 k * 2
    // = 0.2 k.
    EXPECT_FLOAT_EQ(o.h.sdisint(5, k), 0.2f * k);
  }
}

// A name of "0" means that no file is given. The files are tried in the order own (1), workbench
// (2), wind turbine (3), and the first one given is read, in pass 1 only. At step 5 nothing is
// read, although the time lies inside the window.
TEST(MotionStep, PrescribedWindowReadsTheFirstGivenFileInThePassOne) {
  struct Case {
    const char* own;
    const char* tavi;
    const char* vantor;
    int it, pass;
    std::vector<int> reads;
  } cases[] = {
      {"m.mot", "t.dat", "0", 8, 1, {1}}, {"0", "t.dat", "v", 8, 1, {2}}, {"0", "0", "v", 8, 1, {3}},
      {"m.mot", "0", "0", 8, 2, {}},      {"0", "0", "0", 8, 1, {}},      {"m.mot", "0", "0", 5, 1, {}},
  };
  for (const auto& c : cases) {
    Oscillator o(0.1f);
    o.in.TPRESCRIBE_START = 0.0f, o.in.TPRESCRIBE = 10.0f;
    o.in.FILEPMOT = c.own, o.in.FILEPMOT_TAVI = c.tavi, o.in.FILEPMOT_VANTOR = c.vantor;
    std::vector<int> reads;
    o.in.read_prescribed = [&](int s) { reads.push_back(s); };
    o.h.sdis(5, 3) = 0.125f;
    // Levels 4 and 5 get different values, so a copy of the last position into level 5 would be
    // noticed.
    o.h.sdis(4, 3) = 0.5f;
    o.rc.it = c.it, o.rc.pass = c.pass, o.rc.t = 0.8f, o.rc.dt0 = 0.1f, o.rc.t1 = 0.8f;
    MOTION(o.model, o.rc, o.in, o.h, o.att);
    EXPECT_EQ(reads, c.reads) << c.own << c.tavi << c.vantor << c.it << c.pass;
    // inside the window from step 6 on nothing else touches level 5
    if (c.it >= 6) {
      EXPECT_EQ(o.h.sdis(5, 3), 0.125f);
    }
  }
}

}  // namespace
}  // namespace kelvo::solver
