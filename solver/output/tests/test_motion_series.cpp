// Motion series of the output step: the three records of the motion files from scripted
// histories, with fixed modes, forced oscillation, forward speed and the nonlinear attitude.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/fio.hpp"
#include "solver/output/motion_series.hpp"
#include "solver/core/tests/series_reader.hpp"
#include "solver/core/tests/solver_fixture.hpp"

namespace kelvo::solver::test {
namespace {

// Motion histories are set by hand at level 5, one or more steps are written, and the text read
// back is compared with formulas worked out in double. The fixture opens the displacement,
// velocity and acceleration files on units 61 to 63; records() closes them before reading, so a
// test that writes again afterwards must reopen them. Results are dimensional: lengths scale with
// L, velocities with sqrt(g L), accelerations with g and time with T = sqrt(L / g). The last test
// does the same for the separate rigid-body response record, which has its own unit.
class MotionSeries : public InScratchDir {
 protected:
  void SetUp() override {
    InScratchDir::SetUp();
    h.allocate(6);
    ASSERT_EQ(open_text(61, "m.mot"), 0);
    ASSERT_EQ(open_text(62, "m.mot_vel"), 0);
    ASSERT_EQ(open_text(63, "m.mot_acc"), 0);
    a.unit_dis = 61;
    a.unit_vel = 62;
    a.unit_acc = 63;
    a.L = 120.0f;
    a.g = 9.81f;
  }
  // the three records of the files, closed
  std::vector<std::vector<std::string>> records() {
    for (int u : {61, 62, 63}) EXPECT_EQ(fio::CLOSE(u), 0);
    return {lines_of("m.mot"), lines_of("m.mot_vel"), lines_of("m.mot_acc")};
  }
  MotionHistories h;
  MotionSeriesArgs a;
};

TEST_F(MotionSeries, ForcedHeaveGivesCosineAndItsDerivatives) {
  const double amp = 0.02, w = 1.3, L = 120, g = 9.81, T = std::sqrt(L / g);
  a.MODE = 3;
  a.REFSPEEDX = 0.4f;  // no effect on the surge column in a forced run
  // The offsets are non-zero, but all angles and rates are zero, so they must add nothing to any
  // column.
  a.p[0] = 0.1f;
  a.p[2] = 0.05f;
  const int steps = 8;
  for (int n = 0; n < steps; ++n) {
    const double t = 0.25 * n;
    a.t = static_cast<float>(t);
    // The origin advances by 0.4 t, the same travel as REFSPEEDX t, and the surge column is
    // expected to stay 0.
    h.x0tvg(5) = static_cast<float>(0.4 * t);
    h.sdis(5, 3) = static_cast<float>(amp * std::cos(w * t));
    h.svel(5, 3) = static_cast<float>(-amp * w * std::sin(w * t));
    h.sacc(5, 3) = static_cast<float>(-amp * w * w * std::cos(w * t));
    write_motion_series(a, h);
  }
  const auto r = records();
  for (const auto& f : r) ASSERT_EQ(f.size(), static_cast<std::size_t>(steps));
  for (const char* file : {"m.mot", "m.mot_vel", "m.mot_acc"}) {
    // A Fortran program reads the files too, eight values a record, so the layout has to suit a
    // Fortran reader as well as the C++ one.
    const FortranRead fr = fortran_read(file, 0, 8);
    ASSERT_EQ(fr.status, 0) << slurp("fortran.out");
    EXPECT_EQ(fr.records, steps) << file;
  }
  // the heave column as gfortran reads it
  const FortranRead heave = fortran_read("m.mot", 0, 8);
  for (int n = 0; n < steps; ++n)
    EXPECT_NEAR(heave.values[8 * static_cast<std::size_t>(n) + 3],
                static_cast<float>(amp * std::cos(w * 0.25 * n)) * L, 1e-6 * L) << n;
  for (int n = 0; n < steps; ++n) {
    SCOPED_TRACE(n);
    const double t = 0.25 * n;
    // Rounded to float first, as the histories are, so that the comparison doesn't count that
    // rounding as an error.
    const double z = static_cast<float>(amp * std::cos(w * t)), zd = static_cast<float>(-amp * w * std::sin(w * t)),
                 zdd = static_cast<float>(-amp * w * w * std::cos(w * t));
    // Eight fields of 14 columns, 112 characters.
    ASSERT_EQ(r[0][n].size(), 14u * 8);
    // At t = 0 heave is 0.02 x 120 = 2.4, and its acceleration two lines below is -0.02 x 1.69 x
    // 9.81 = -0.3316.
    expect_near_rel(fields(r[0][n]), {t * T, 0, 0, z * L, 0, 0, 0, 0}, 3e-6);
    expect_near_rel(fields(r[1][n]), {t * T, 0, 0, zd * std::sqrt(g * L), 0, 0, 0, 0}, 3e-6);
    expect_near_rel(fields(r[2][n]), {t * T, 0, 0, zdd * g, 0, 0, 0, 0}, 3e-6);
  }
}

TEST_F(MotionSeries, FixedRollIsPinnedInTheHistory) {
  FArray<int, 1> mffb(6);
  FArray<float, 1> sdis0(6);
  for (int k = 1; k <= 6; ++k) mffb(k) = 1;
  // A zero flag fixes the mode at its SDIS0 value; the other modes keep their computed motion.
  mffb(4) = 0;
  sdis0(4) = 0.1f;
  a.MFFB = &mffb;
  a.SDIS0 = &sdis0;
  h.sdis(5, 4) = 0.7f;
  h.sdis(5, 5) = 0.01f;
  write_motion_series(a, h);
  // The writer changes the history itself, not just the printed value: 0.7 has become 0.1.
  EXPECT_EQ(h.sdis(5, 4), 0.1f);
  const auto r = records();
  const auto d = fields(r[0][0]);
  // Rotations are printed in degrees, so 0.1 rad reads 5.7296.
  EXPECT_NEAR(d[4], 57.295776 * 0.1f, 1e-5);
  EXPECT_NEAR(d[5], 57.295776 * 0.01f, 1e-6);
}

TEST_F(MotionSeries, ReferencePointMotionOfLinearAndNonlinearRuns) {
  struct Case {
    int ILIN, MODE;
    float speedx, refx, refy;
  };
  const double L = 120, g = 9.81, T = std::sqrt(L / g);
  for (const Case c : {Case{0, 0, 0.0f, 0.0f, 0.0f}, Case{0, 1, 0.3f, 0.3f, 0.05f}, Case{3, 0, 0.3f, 0.2f, 0.0f}}) {
    SCOPED_TRACE(c.ILIN * 10 + c.MODE);
    h.allocate(6);
    // records() closes the units at the end of each case, so every pass opens them again.
    ASSERT_EQ(open_text(61, "m.mot"), 0);
    ASSERT_EQ(open_text(62, "m.mot_vel"), 0);
    ASSERT_EQ(open_text(63, "m.mot_acc"), 0);
    FArray<float, 2> eul(3, 3);
    for (int i = 1; i <= 3; ++i) eul(i, i) = 1.0f;
    // eul lives for one pass only, so the pointer has to be set anew each time.
    a.EUL = &eul;
    a.ILIN = c.ILIN;
    a.MODE = c.MODE;
    a.SPEEDX = c.speedx;
    a.REFSPEEDX = c.refx;
    a.REFSPEEDY = c.refy;
    a.t = 2.0f;
    const float p[3] = {0.2f, -0.05f, 0.03f};
    for (int i = 0; i < 3; ++i) a.p[i] = p[i];
    h.x0tvg(5) = 0.61f;
    h.y0tvg(5) = 0.02f;
    const float s[6] = {0.01f, -0.02f, 0.015f, 0.0f, 0.0f, 0.0f};
    // angles only in the linear run; the nonlinear case has zero angles and zero rates
    const float ang[3] = {c.ILIN == 3 ? 0.0f : 0.004f, c.ILIN == 3 ? 0.0f : -0.003f, c.ILIN == 3 ? 0.0f : 0.002f};
    for (int k = 1; k <= 3; ++k) h.sdis(5, k) = s[k - 1];
    for (int k = 4; k <= 6; ++k) h.sdis(5, k) = ang[k - 4];
    // The yaw integral matters in the linear run, where SPEEDX times it adds to sway: 0.3 x 0.05 =
    // 0.015.
    h.sdisint(5, 6) = 0.05f;
    const float wv[3] = {c.ILIN == 3 ? 0.0f : 0.01f, c.ILIN == 3 ? 0.0f : 0.02f, c.ILIN == 3 ? 0.0f : -0.01f};
    for (int k = 1; k <= 3; ++k) {
      h.svel(5, k) = 0.1f * k;
      h.sacc(5, k) = -0.05f * k;
      h.svel(5, k + 3) = wv[k - 1];
      h.sacc(5, k + 3) = 0.5f * wv[k - 1];
    }
    a.wave = 0.004f;
    write_motion_series(a, h);
    const auto r = records();
    // reference in double
    const double t = 2.0, x0 = 0.61f, y0 = 0.02f;
    double d1, d2, d3;
    if (c.ILIN == 3) {
      d1 = x0 + s[0];
      d2 = y0 + s[1];
      d3 = s[2];
    } else {
      // The angles cross p are added to the translation. In the second case this gives 0.61 + 0.01
      // - 0.00009 + 0.0001 = 0.62001; the reference travel 2 x 0.3 then leaves 0.02001, or 2.4012
      // after scaling.
      d1 = x0 + s[0] + double(p[2]) * ang[1] - double(p[1]) * ang[2];
      d2 = y0 + double(c.speedx) * double(0.05f) + s[1] + double(p[0]) * ang[2] - double(p[2]) * ang[0];
      d3 = s[2] + double(p[1]) * ang[0] - double(p[0]) * ang[1];
    }
    // The travel of the reference point is taken off in both kinds of run, after the motion of the
    // point itself is complete.
    d1 -= t * c.refx;
    d2 -= t * c.refy;
    expect_near_rel(fields(r[0][0]), {t * T, d1 * L, d2 * L, d3 * L, 57.295776 * ang[0], 57.295776 * ang[1],
                                    57.295776 * ang[2], double(0.004f) * L}, 3e-6);
    const double om[3] = {wv[0], wv[1], wv[2]}, pp[3] = {p[0], p[1], p[2]};
    const double wxp[3] = {om[1] * pp[2] - om[2] * pp[1], om[2] * pp[0] - om[0] * pp[2], om[0] * pp[1] - om[1] * pp[0]};
    std::vector<double> vel{t * T}, acc{t * T};
    // Neither SPEEDX nor the reference speeds enter the expected velocity; they act on the
    // displacement record alone.
    for (int i = 0; i < 3; ++i) vel.push_back((double(0.1f * (i + 1)) + wxp[i]) * std::sqrt(g * L));
    for (int i = 0; i < 3; ++i) vel.push_back(57.295776 * om[i] / T);
    vel.push_back(double(0.004f) * L);
    // The angular accelerations are half the rates, so their cross product with p is half of wxp.
    // No product of two rates is expected here.
    for (int i = 0; i < 3; ++i) acc.push_back((double(-0.05f * (i + 1)) + 0.5 * wxp[i]) * g);
    // This factor and 57.295776 differ by about 6e-8 in relative terms, far below the tolerance of
    // 3e-6.
    for (int i = 0; i < 3; ++i) acc.push_back(180.0 / M_PI * double(0.5f * wv[i]) * g / L);
    acc.push_back(double(0.004f) * L);
    expect_near_rel(fields(r[1][0]), vel, 3e-6);
    expect_near_rel(fields(r[2][0]), acc, 3e-6);
  }
}

TEST_F(MotionSeries, RigidBodyResponsesAtTheModelOriginInTheTurnedFrame) {
  ModelTransform tr;
  tr.origin[0] = 0.3f;
  tr.origin[1] = -0.1f;
  tr.origin[2] = 0.05f;
  tr.angles[1] = 0.2f;
  tr.rotate_first = true;  // the origin of the model lies at -origin in body coordinates
  const double L = 120, g = 9.81, T = std::sqrt(L / g), beta = 0.2f;
  for (int k = 1; k <= 6; ++k) {
    h.sdis(5, k) = 0.01f * k - 0.02f;
    h.svel(5, k) = 0.02f * (k % 4) - 0.01f;
    h.sacc(5, k) = -0.015f * k + 0.04f;
  }
  for (const int ilin : {0, 3}) {
    SCOPED_TRACE(ilin);
    a.ILIN = ilin;
    ASSERT_EQ(open_text(64, "avd"), 0);
    a.t = 0.0f;
    // This call must leave the file untouched: the nine lines counted below are the time and four
    // pairs of heading and values from the second call.
    write_avd_record(64, a, h, tr);  // nothing at the start
    a.t = 0.75f;
    write_avd_record(64, a, h, tr);
    ASSERT_EQ(fio::CLOSE(64), 0);
    const auto lines = lines_of("avd");
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_NEAR(std::strtod(lines[0].c_str(), nullptr), 0.75 * T, 1e-5);
    // The trailing blanks of the headings are part of the comparison.
    EXPECT_EQ(lines[1], " RIGID BODY ACCELERATIONS (M/S2, RAD/S2):        ");
    EXPECT_EQ(lines[3], " RIGID BODY VELOCITIES/ANGULAR RATES (M/S,RAD/S):");
    EXPECT_EQ(lines[5], " DISPLACEMENTS/ROTATIONS (M,RAD):               ");
    EXPECT_EQ(lines[7], " GRAVITY ACCELERATION COMPONENTS (M/S2):         ");
    // The model origin in body coordinates, the negative of tr.origin because rotate_first is set.
    const double q[3] = {-0.3f, 0.1f, -0.05f};
    auto col = [&](const FArray<float, 2>& m, int k) { return double(m(5, k)); };
    auto cross = [](const double* u, const double* v, double* r) {
      r[0] = u[1] * v[2] - u[2] * v[1];
      r[1] = u[2] * v[0] - u[0] * v[2];
      r[2] = u[0] * v[1] - u[1] * v[0];
    };
    double om[3], al[3], th[3], wq[3], aq[3], tq[3], V[3], A[3], D[3], wV[3];
    for (int i = 0; i < 3; ++i) {
      om[i] = col(h.svel, i + 4);
      al[i] = col(h.sacc, i + 4);
      th[i] = col(h.sdis, i + 4);
    }
    cross(om, q, wq);
    cross(al, q, aq);
    cross(th, q, tq);
    for (int i = 0; i < 3; ++i) {
      V[i] = col(h.svel, i + 1) + wq[i];
      A[i] = col(h.sacc, i + 1) + aq[i];
      D[i] = col(h.sdis, i + 1) + tq[i];
    }
    // V already holds the rate term at q, so it has to be finished before this product; only the
    // nonlinear run adds the result to the acceleration.
    cross(om, V, wV);
    if (ilin == 3)
      for (int i = 0; i < 3; ++i) A[i] += wV[i];
    const double c = std::cos(beta), s = std::sin(beta);
    // Turns a vector about the y axis by beta and scales it: (1, 0, 0) becomes (0.980, 0, 0.199)
    // for beta = 0.2.
    auto turned = [&](const double* v, double f, std::vector<double>& out) {
      out.insert(out.end(), {(c * v[0] - s * v[2]) * f, v[1] * f, (s * v[0] + c * v[2]) * f});
    };
    std::vector<double> b1, b2, b3;
    turned(A, g, b1);
    turned(al, g / L, b1);
    turned(V, std::sqrt(g * L), b2);
    turned(om, 1 / T, b2);
    turned(D, L, b3);
    // Rotations keep the factor 1 and stay in radians, unlike in the motion files.
    turned(th, 1, b3);
    const double phi = th[0], t2 = th[1];
    // The linear run uses the roll angle only in the second component and beta alone in the third;
    // the nonlinear one takes the full products. With zero roll and pitch both reduce to (1.949,
    // 0, -9.614).
    const std::vector<double> b4 =
        ilin == 0 ? std::vector<double>{g * std::sin(t2 + beta), -g * std::sin(phi), -g * std::cos(beta)}
                  : std::vector<double>{g * std::sin(t2 + beta), -g * std::sin(phi) * std::cos(t2 + beta),
                                        -g * std::cos(phi) * std::cos(t2 + beta)};
    auto values = [](const std::string& line) {
      std::vector<double> v;
      // Cutting at every 14 columns works even where a value fills its field and leaves no blank
      // before it.
      for (std::size_t p = 0; p + 14 <= line.size(); p += 14) v.push_back(std::strtod(line.substr(p, 14).c_str(), nullptr));
      return v;
    };
    expect_near_rel(values(lines[2]), b1, 3e-6);
    expect_near_rel(values(lines[4]), b2, 3e-6);
    expect_near_rel(values(lines[6]), b3, 3e-6);
    expect_near_rel(values(lines[8]), b4, 3e-6);
  }
}

}  // namespace
}  // namespace kelvo::solver::test
