// Pressure-pulse option: the relative-velocity law against a direct constrained least-squares
// solution and its end points, the fit log, the pulse pressures and the section force.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "solver/slamming/slam_pressure.hpp"
#include "solver/slamming/slam_pulse.hpp"
#include "solver/slamming/tests/slam_fixture.hpp"
#include "solver/core/tests/solver_fixture.hpp"

namespace kelvo::solver {
namespace {

FArray<double, 1> vec(const std::vector<double>& v) { return test::table(v); }

// zeta_tab against h: slope 0.5 up to h = 0.25, 1 up to 0.5, 0.75 beyond.
SlamSection fit_section(int ngamma) {
  SlamSection s;
  s.nh = 4, s.ngamma = ngamma;
  s.h = vec({0, 0.25, 0.5, 1});
  s.zeta_tab = vec({0, 0.125, 0.375, 0.75});
  return s;
}

double law(const FArray<double, 1>& x, double h) {
  double v = 0, g = 1;
  for (int i = 1; i <= static_cast<int>(x.extent(1)); ++i, g *= h) v += x(i) * g;
  return v;
}

// min |A x - c| subject to B x = d through its optimality system
//   [2 A^T A  B^T] [x]   [2 A^T c]
//   [B        0  ] [l] = [d      ], solved by Gaussian elimination with partial pivoting.
std::vector<double> constrained_lsq(const std::vector<std::vector<double>>& A, const std::vector<double>& c,
                                    const std::vector<std::vector<double>>& B, const std::vector<double>& d) {
  const std::size_t n = A[0].size(), p = B.size(), N = n + p;
  std::vector<std::vector<double>> K(N, std::vector<double>(N + 1, 0.0));
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j)
      for (std::size_t k = 0; k < A.size(); ++k) K[i][j] += 2 * A[k][i] * A[k][j];
    for (std::size_t k = 0; k < A.size(); ++k) K[i][N] += 2 * A[k][i] * c[k];
    for (std::size_t r = 0; r < p; ++r) K[i][n + r] = K[n + r][i] = B[r][i];
  }
  for (std::size_t r = 0; r < p; ++r) K[n + r][N] = d[r];
  for (std::size_t col = 0; col < N; ++col) {
    std::size_t piv = col;
    for (std::size_t r = col + 1; r < N; ++r)
      if (std::abs(K[r][col]) > std::abs(K[piv][col])) piv = r;
    std::swap(K[col], K[piv]);
    for (std::size_t r = 0; r < N; ++r) {
      if (r == col) continue;
      const double f = K[r][col] / K[col][col];
      for (std::size_t j = col; j <= N; ++j) K[r][j] -= f * K[col][j];
    }
  }
  std::vector<double> x(n);
  for (std::size_t i = 0; i < n; ++i) x[i] = K[i][N] / K[i][i];
  return x;
}

struct SlamFit : test::InScratchDir {
  // Runs the fit with the listing open; the stop status, or -1 when it returned.
  int fit(const SlamSection& s, double vr, double acc, double h_start, double T, double& h_end,
          FArray<double, 1>& x) {
    return test::run_with_listing("solve.LIS", [&] { find_vi_cof(6, s, vr, acc, h_start, h_end, 0.0, T, x); });
  }
};

TEST_F(SlamFit, LawAgainstADirectConstrainedLeastSquares) {
  // In the window the geometric penetration stays on the slope-1 part of the table, so the
  // table penetration is h_start minus the displacement (acc/2 tau + vr) tau.
  struct Case {
    const char* name;
    double vr, acc, h_start, T;
  };
  const Case cases[] = {{"entering, slowing down", -1.5, 0.8, 0.3, 0.05},
                        {"leaving, accelerating", 0.4, 1.5, 0.45, 0.08},
                        {"entering, accelerating", -0.3, -2.0, 0.3, 0.1}};
  for (int ng : {2, 3, 4}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " ngamma " + std::to_string(ng));
      const SlamSection s = fit_section(ng);
      double h_end = 0;
      FArray<double, 1> x;
      ASSERT_EQ(fit(s, c.vr, c.acc, c.h_start, c.T, h_end, x), -1) << test::slurp("solve.LIS");
      auto h_of = [&](double tau) { return c.h_start - (0.5 * c.acc * tau + c.vr) * tau; };
      const double vr_end = c.vr + c.acc * c.T;
      EXPECT_NEAR(h_end, h_of(c.T), 1e-14);
      ASSERT_EQ(x.extent(1), ng);
      // through both end points
      EXPECT_NEAR(law(x, c.h_start), c.vr, 1e-10);
      EXPECT_NEAR(law(x, h_end), vr_end, 1e-10);
      if (ng == 2) {
        EXPECT_NEAR(x(2), (vr_end - c.vr) / (h_end - c.h_start), 1e-9);
      }
      if (ng == 3) {
        // the mean curvature of the six samples between the ends
        double cm = 0;
        for (int k = 1; k <= 6; ++k) {
          const double tau = k * c.T / 7, hk = h_of(tau);
          const double line = c.vr + (vr_end - c.vr) / (h_end - c.h_start) * (hk - c.h_start);
          cm += (c.vr + c.acc * tau - line) / ((hk - c.h_start) * (hk - h_end)) / 6;
        }
        EXPECT_NEAR(x(3), cm, 1e-8 * std::max(1.0, std::abs(cm)));
      }
      if (ng != 3) {
        std::vector<std::vector<double>> A, B(2, std::vector<double>(static_cast<std::size_t>(ng)));
        std::vector<double> rhs;
        const int m = 2 * ng;
        for (int k = 1; k <= m; ++k) {
          const double tau = k * c.T / (m + 1), hk = h_of(tau);
          std::vector<double> row;
          for (int i = 0; i < ng; ++i) row.push_back(std::pow(hk, i));
          A.push_back(row);
          rhs.push_back(c.vr + c.acc * tau);
        }
        for (int i = 0; i < ng; ++i) {
          B[0][static_cast<std::size_t>(i)] = std::pow(c.h_start, i);
          B[1][static_cast<std::size_t>(i)] = std::pow(h_end, i);
        }
        const auto ref = constrained_lsq(A, rhs, B, {c.vr, vr_end});
        // the fitted law, compared where it is used: over the window's penetrations
        for (int k = 0; k <= 8; ++k) {
          const double hk = h_of(k * c.T / 8);
          double v = 0;
          for (int i = 0; i < ng; ++i) v += ref[static_cast<std::size_t>(i)] * std::pow(hk, i);
          EXPECT_NEAR(law(x, hk), v, 1e-7) << "h = " << hk;
        }
      }
    }
  }
}

TEST_F(SlamFit, WindowsWithoutCurvatureOrMovementGiveTheConstantLaw) {
  struct Case {
    const char* name;
    int ngamma;
    double vr, acc, h_start, T;
  };
  const Case cases[] = {
      {"no acceleration, 2 terms", 2, -1.2, 0, 0.3, 0.05},
      {"no acceleration, 3 terms", 3, -1.2, 0, 0.3, 0.05},
      {"no acceleration, 4 terms", 4, 0.7, 0, 0.3, 0.05},
      // the three-term fit would divide by zero: the law keeps the start velocity
      {"at rest: the window does not move", 3, 0, 0, 0.3, 0.05},
      {"a sample at the start penetration", 3, -1, 8, 0.5, 0.875},
  };
  for (const auto& c : cases) {
    const SlamSection s = fit_section(c.ngamma);
    double h_end = -1;
    FArray<double, 1> x;
    ASSERT_EQ(fit(s, c.vr, c.acc, c.h_start, c.T, h_end, x), -1) << c.name;
    ASSERT_EQ(x.extent(1), c.ngamma) << c.name;
    EXPECT_NEAR(x(1), c.vr, 1e-10) << c.name;
    for (int i = 2; i <= c.ngamma; ++i) EXPECT_NEAR(x(i), 0.0, 1e-9) << c.name << " " << i;
  }
}

TEST_F(SlamFit, EveryThreeTermFitAppendsItsBlockToTheLog) {
  const SlamSection s = fit_section(3);
  double h_end = 0;
  FArray<double, 1> x;
  const int status = test::run_with_listing("solve.LIS", [&] {
    find_vi_cof(6, s, -1.5, 0.8, 0.3, h_end, 0.0, 0.05, x);
    find_vi_cof(6, s, 0.4, 1.5, 0.45, h_end, 0.0, 0.08, x);
    find_vi_cof(6, s, 0, 0, 0.3, h_end, 0.0, 0.05, x);  // the constant law is no fit
  });
  ASSERT_EQ(status, -1);
  const auto lines = test::lines_of("vi_cof.dat");
  ASSERT_EQ(lines.size(), 64u);
  for (std::size_t b : {0u, 32u}) {
    EXPECT_EQ(lines[b], " h, Vr(h)");
    EXPECT_EQ(lines[b + 9], " amat, cvec");
    EXPECT_EQ(lines[b + 16], " a,b,c, vi_cof");
    EXPECT_EQ(lines[b + 23], " h, Vr(calculated), Vr(true)");
    // first and last rows: the law passes through the end points
    for (std::size_t r : {b + 24, b + 31}) {
      double h = 0, calc = 0, truth = 0, rel = 1;
      fio::Reader rd(lines[r], "*");
      rd >> h >> calc >> truth >> rel;
      ASSERT_EQ(rd.finish(), 0) << lines[r];
      EXPECT_NEAR(rel, 0.0, 1e-12) << lines[r];
    }
  }
}

TEST_F(SlamFit, OneCoefficientCannotTakeTwoConstraints) {
  const SlamSection s = fit_section(1);
  double h_end = 0;
  FArray<double, 1> x;
  EXPECT_EQ(fit(s, -1, 0.5, 0.3, 0.05, h_end, x), 0);
  EXPECT_NE(test::slurp("solve.LIS").find(" ERROR: Error detected in 'find_vi_cof'\n Lapack: INFO =           -3\n"),
            std::string::npos)
      << test::slurp("solve.LIS");
}

// Pulse table of one gamma function: rows h = (0.1, 0.2, 0.4); point 1 a = (2, 4, 8), b = 1;
// point 2 all zero.
SlamSection pulse_section() {
  SlamSection s;
  s.nh = 3, s.np = 2, s.ngamma = 1;
  s.h = vec({0.1, 0.2, 0.4});
  s.pulse_a.resize(3, 2, 1);
  s.pulse_b.resize(3, 2, 1);
  const double a[3] = {2, 4, 8};
  for (int i = 1; i <= 3; ++i) s.pulse_a(i, 1, 1) = a[i - 1], s.pulse_b(i, 1, 1) = 1;
  return s;
}

struct SlamPulse : test::InScratchDir {
  SlamSnapshot snap;
  SlamPulse() {
    snap.np = 2;
    snap.p_pulse0.resize(2);
    snap.p_pulse1.resize(2);
  }
  int run(const PulseArgs& a, const SlamSection& s) {
    return test::run_with_listing("solve.LIS", [&] {
      ASSERT_EQ(test::open_text(123, "debug.log"), 0);
      PRS_PULS(a, s, snap);
    });
  }
};

TEST_F(SlamPulse, WindowMeanPressureAndItsChangePerUnitAcceleration) {
  const SlamSection s = pulse_section();
  const FArray<double, 1> one = vec({1});
  struct Case {
    const char* name;
    double h_start, h_end1, h_end2;
    double p0, p1;
  };
  // T = 0.5, acc1 = 1, acc2 = 3. G(0) = 0, G(h(1)/2) = half of row 1 = 1.5, G(0.3) = 6 + 1.
  const Case cases[] = {
      {"from zero penetration", 0, 0.05, 0.3, 3 - 5.5, (14.0 - 3.0) / 2},
      {"same end for both laws", 0, 0.05, 0.05, 3, 0},
      // G(0.05) = 1.5, G(0.1) = 3, G(0.02) = 0.6: s1 = 3, s2 = -1.8
      {"below the first row both ways", 0.05, 0.1, 0.02, 3 + 2.4, (-1.8 - 3) / 2},
  };
  for (const auto& c : cases) {
    const PulseArgs a{c.h_start, c.h_end1, c.h_end2, 1, 3, &one, &one, 0.5};
    ASSERT_EQ(run(a, s), -1) << c.name;
    EXPECT_NEAR(snap.p_pulse1(1), c.p1, 1e-12) << c.name;
    EXPECT_NEAR(snap.p_pulse0(1), c.p0, 1e-12) << c.name;
    EXPECT_EQ(snap.p_pulse0(2), 0.0) << c.name;
    EXPECT_EQ(snap.p_pulse1(2), 0.0) << c.name;
  }
  // the trace: its heading, two lines per gamma function and one per point, only for point 1
  const auto lines = test::lines_of("debug.log");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], " PRS_PULS");
  int i = 0, k = 0, law_no = 0;
  fio::Reader r(lines[2], "*");
  r >> i >> k >> law_no;
  ASSERT_EQ(r.finish(), 0);
  EXPECT_EQ(i, 1);
  EXPECT_EQ(law_no, 2);
}

TEST_F(SlamPulse, CoefficientsWeightTheGammaFunctions) {
  SlamSection s = pulse_section();
  s.ngamma = 2;
  s.pulse_a.resize(3, 2, 2);
  s.pulse_b.resize(3, 2, 2);
  for (int i = 1; i <= 3; ++i) {
    s.pulse_a(i, 1, 1) = 2, s.pulse_b(i, 1, 1) = 0;   // constant 2 above h(1)
    s.pulse_a(i, 1, 2) = 0, s.pulse_b(i, 1, 2) = 10;  // constant 10 above h(1)
  }
  const FArray<double, 1> v1 = vec({1, 0.5}), v2 = vec({-1, 2});
  const PulseArgs a{0.2, 0.3, 0.4, 0, 2, &v1, &v2, 0.25};
  ASSERT_EQ(run(a, s), -1);
  // constant tables: no change over the window under either law
  EXPECT_EQ(snap.p_pulse0(1), 0.0);
  EXPECT_EQ(snap.p_pulse1(1), 0.0);
  const PulseArgs b{0.05, 0.3, 0.3, 0, 2, &v1, &v2, 0.25};
  ASSERT_EQ(run(b, s), -1);
  // from h(1)/2 (values 1 and 5) to the rows above (2 and 10): s1 = (1 + 0.5*5)/T, s2 = (-1 + 2*5)/T
  EXPECT_NEAR(snap.p_pulse0(1), 3.5 / 0.25, 1e-12);
  EXPECT_NEAR(snap.p_pulse1(1), (9 - 3.5) / 0.25 / 2, 1e-12);
}

SlamSnapshot contour(const std::vector<std::array<double, 2>>& pts, const std::vector<double>& cs,
                     const std::vector<double>& psi) {
  SlamSnapshot p;
  p.np = static_cast<int>(pts.size());
  for (auto* a : {&p.cs, &p.psi, &p.y, &p.z, &p.w}) a->resize(p.np);
  for (int j = 1; j <= p.np; ++j) {
    const auto u = static_cast<std::size_t>(j - 1);
    p.y(j) = pts[u][0], p.z(j) = pts[u][1], p.cs(j) = cs[u], p.psi(j) = psi[u], p.w(j) = 1;
  }
  return p;
}

TEST(SlamSectionForce, PointPressuresOnTheContourTangents) {
  const double r2 = std::sqrt(2.0);
  const std::vector<std::array<double, 2>> line = {{0, 0}, {1, 1}, {3, 3}};
  const std::vector<std::array<double, 2>> stairs = {{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}};
  struct Case {
    const char* name;
    SlamSnapshot snap;
    double vr, acc_section, acc_wave, force;
  };
  const Case cases[] = {
      {"straight contour, entering", contour(line, {1, 1, 1}, {0, 0, 0}), -2, 0, 0, 3 * 2 / r2},
      {"leaving, no relative acceleration", contour(line, {1, 1, 1}, {5, 5, 5}), 1, 0.3, 0.3, 0},
      {"negative cs does not count", contour(line, {-1, -1, -1}, {0, 0, 0}), -2, 0, 0, 0},
      {"added-mass term", contour(line, {0, 0, 0}, {1, 1, 1}), 1, -0.5, 1.5, 3 * 2 / r2},
      // kinks at points 2, 3 and 4: backward, forward, backward differences, all along y
      {"right-angle corners", contour(stairs, {1, 2, 3, 4, 5}, {0, 0, 0, 0, 0}), -2, 0, 0, 2 * (1 + 2 + 3 + 4)},
      {"two points", contour({{0, 0}, {0, 1}}, {1, 1}, {0, 0}), -2, 0, 0, 0},
      {"coincident points have no tangent", contour({{0, 0}, {0, 0}, {1, 0}}, {1, 1, 1}, {0, 0, 0}), -2, 0, 0, 4},
      {"one point", contour({{0, 0}}, {1}, {1}), -2, 0, 1, 0},
      {"no point", contour({}, {}, {}), -2, 0, 1, 0},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(section_force(c.snap, c.vr, c.acc_section, c.acc_wave), c.force, 1e-12) << c.name;
}

}  // namespace
}  // namespace kelvo::solver
