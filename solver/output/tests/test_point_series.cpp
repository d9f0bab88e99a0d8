// The point series of an output step: record layouts of both IFORM forms, the relative motion,
// the acceleration of a body point and the full-scale factors.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/fio.hpp"
#include "solver/output/point_series.hpp"
#include "solver/core/tests/solver_fixture.hpp"

namespace kelvo::solver::test {
namespace {

class PointSeries : public InScratchDir {
 protected:
  static constexpr int kUnit = 61;
  input::KelvoInp in;
  FArray<float, 2> sdis{{1, 5}, {1, 6}}, svel{{1, 5}, {1, 6}}, sacc{{1, 5}, {1, 6}}, EUL{{1, 3}, {1, 3}};
  PointSeriesArgs a;
  void SetUp() override {
    InScratchDir::SetUp();
    in.ALENGTH = 100.0f;
    in.GRAV = 9.81f;
    in.DENSITY = 1025.0f;
    for (int r = 1; r <= 3; ++r) EUL(r, r) = 1.0f;
    a.items = &in;
    a.sdis = &sdis;
    a.svel = &svel;
    a.sacc = &sacc;
    a.EUL = &EUL;
    a.t = 1.5f;
    ASSERT_EQ(open_text(kUnit, "series"), 0);
  }
  void TearDown() override {
    fio::close_all_units();
    InScratchDir::TearDown();
  }
  std::vector<std::string> lines() {
    (void)fio::FLUSH(kUnit);
    return lines_of("series");
  }
  // the 14-character fields of a line; a blank field is a continuation indent
  static std::vector<std::string> fields(const std::string& l) {
    std::vector<std::string> v;
    for (std::size_t i = 0; i < l.size(); i += 14) v.push_back(l.substr(i, 14));
    return v;
  }
  static float num(const std::string& f) { return std::stof(f); }
};

// Lines per step and numbers per line of each family and form.
TEST_F(PointSeries, RecordLayouts) {
  const struct {
    const char* what;
    int form, count;
    std::vector<std::pair<bool, int>> shape;  // per line: indented, numbers
  } cases[] = {
      {"rel", 1, 7, {{false, 8}}},
      {"rel", 1, 8, {{false, 8}, {true, 1}}},
      {"rel", 1, 23, {{false, 8}, {true, 8}, {true, 8}}},
      {"rel", 0, 2, {{false, 9}, {false, 9}}},
      {"rel", 2, 3, {}},
      {"wel", 1, 9, {{false, 17}, {true, 2}}},
      {"wel", 0, 2, {{false, 5}, {false, 5}}},
      {"press", 1, 8, {{false, 8}, {true, 1}}},
      {"press", 0, 1, {{false, 5}}},
      {"deck", 1, 60, {{false, 101}, {false, 20}}},
      {"deck", 0, 2, {{false, 6}, {false, 6}}},
      {"accel", 0, 2, {{false, 7}}},
      {"accel", 1, 2, {{false, 7}}},
      {"accel", 2, 2, {}},
  };
  for (const auto& c : cases) {
    fio::close_all_units();
    ASSERT_EQ(open_text(kUnit, "series"), 0);
    in.IFORM = c.form;
    const std::string w = c.what;
    FArray<float, 1> v(std::max(c.count, 1));
    FArray<float, 2> pair(2, std::max(c.count, 1));
    for (int i = 1; i <= c.count; ++i) v(i) = 0.01f * static_cast<float>(i);
    if (w == "rel") {
      in.NREL = c.count;
      write_relative_motions(a, kUnit, {&v, &v, &v, &v, &v});
    } else if (w == "wel") {
      in.NWEL = c.count;
      write_wave_probes(a, kUnit, pair);
    } else if (w == "press") {
      in.NPRESS = c.count;
      write_selected_pressures(a, kUnit, v);
    } else if (w == "deck") {
      in.NPRESS_GRN = c.count;
      write_deck_pressures(a, kUnit, pair);
    } else {
      in.NACCEL = c.count;
      write_accelerations(a, kUnit);
    }
    const auto got = lines();
    ASSERT_EQ(got.size(), c.shape.size()) << w << " " << c.form << " " << c.count;
    for (std::size_t k = 0; k < got.size(); ++k) {
      auto f = fields(got[k]);
      const bool indented = !f.empty() && f[0] == std::string(14, ' ');
      EXPECT_EQ(indented, c.shape[k].first) << w << " line " << k;
      const std::size_t n = f.size() - (indented ? 1 : 0);
      EXPECT_EQ(n, static_cast<std::size_t>(c.shape[k].second)) << w << " line " << k;
      // an unindented line starts with the time field in F14.6
      if (!indented) {
        EXPECT_EQ(f[0].find('E'), std::string::npos) << w;
      }
    }
  }
}

// zrel: heave + R31 x + R32 y + (R33 - 1) z - zeta with the body's matrix; in a linear run
// heave + roll y - pitch x - zeta, so zero roll and pitch leave heave - zeta wherever the point is.
TEST_F(PointSeries, RelativeMotion) {
  in.NREL = 3;
  const float pts[3][3] = {{0.0f, 0.0f, 0.0f}, {0.4f, -0.1f, 0.05f}, {-0.3f, 0.2f, -0.1f}};
  for (int i = 1; i <= 3; ++i) {
    in.XREL(i) = pts[i - 1][0];
    in.YREL(i) = pts[i - 1][1];
    in.ZREL(i) = pts[i - 1][2];
  }
  sdis(5, 3) = 0.02f;
  const float zeta = 0.013f;
  in.ILIN = 0;
  for (int i = 1; i <= 3; ++i) EXPECT_FLOAT_EQ(relative_motion(a, i, zeta), 0.02f - zeta);
  sdis(5, 4) = 0.1f;
  sdis(5, 5) = -0.05f;
  for (int i = 1; i <= 3; ++i)
    EXPECT_NEAR(relative_motion(a, i, zeta), 0.02 + 0.1 * pts[i - 1][1] + 0.05 * pts[i - 1][0] - zeta, 1e-7);
  in.ILIN = 3;
  const double th = -0.05, ph = 0.1;  // R = Ry(theta) Rx(phi): row 3 (-sin th, sin ph cos th, cos ph cos th)
  EUL(3, 1) = static_cast<float>(-std::sin(th));
  EUL(3, 2) = static_cast<float>(std::sin(ph) * std::cos(th));
  EUL(3, 3) = static_cast<float>(std::cos(ph) * std::cos(th));
  for (int i = 1; i <= 3; ++i) {
    const double x = pts[i - 1][0], y = pts[i - 1][1], z = pts[i - 1][2];
    const double ref = 0.02 - std::sin(th) * x + std::sin(ph) * std::cos(th) * y + (std::cos(ph) * std::cos(th) - 1) * z - zeta;
    EXPECT_NEAR(relative_motion(a, i, zeta), ref, 1e-7) << i;
  }
}

// The per-point record of IFORM 0: t T, x L, y L, zrel L, zeta L, zeta0 L, zdisp L,
// zvel sqrt(g L), zacc g.
TEST_F(PointSeries, RelativeMotionRecordScales) {
  in.IFORM = 0;
  in.NREL = 1;
  in.XREL(1) = 0.25f;
  in.YREL(1) = -0.125f;
  sdis(5, 3) = 0.01f;
  FArray<float, 1> zeta(1), zeta0(1), zd(1), zv(1), za(1);
  zeta(1) = 0.004f;
  zeta0(1) = 0.003f;
  zd(1) = 0.002f;
  zv(1) = 0.05f;
  za(1) = 0.5f;
  write_relative_motions(a, kUnit, {&zeta, &zeta0, &zd, &zv, &za});
  const auto f = fields(lines().at(0));
  ASSERT_EQ(f.size(), 9u);
  const double ref[9] = {1.5 * std::sqrt(100.0 / 9.81), 25, -12.5, (0.01 - 0.004) * 100, 0.4, 0.3, 0.2,
                         0.05 * std::sqrt(9.81 * 100), 0.5 * 9.81};
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(num(f[static_cast<std::size_t>(k)]), ref[k], 1e-5 * std::fabs(ref[k]) + 1e-6) << k;
}

// The acceleration of a body point: at the origin the translation accelerations turned by the
// model's angle beta about y, times g; elsewhere alpha x p, and omega x (V + omega x p) in a
// body-exact run.
TEST_F(PointSeries, Acceleration) {
  const double A[3] = {0.01, -0.02, 0.03}, al[3] = {0.002, -0.001, 0.004}, V[3] = {0.3, 0.01, -0.02},
               w[3] = {0.02, 0.05, -0.03};
  for (int k = 1; k <= 3; ++k) {
    sacc(5, k) = static_cast<float>(A[k - 1]);
    sacc(5, k + 3) = static_cast<float>(al[k - 1]);
    svel(5, k) = static_cast<float>(V[k - 1]);
    svel(5, k + 3) = static_cast<float>(w[k - 1]);
  }
  auto cross = [](const double x[3], const double y[3], double z[3]) {
    z[0] = x[1] * y[2] - x[2] * y[1];
    z[1] = x[2] * y[0] - x[0] * y[2];
    z[2] = x[0] * y[1] - x[1] * y[0];
  };
  for (int ilin : {0, 3}) {
    in.ILIN = ilin;
    const double p[3] = {0.4, -0.1, 0.2};
    double ap[3], wp[3], Vp[3], wv[3];
    cross(al, p, ap);
    cross(w, p, wp);
    for (int k = 0; k < 3; ++k) Vp[k] = V[k] + wp[k];
    cross(w, Vp, wv);
    const float pf[3] = {0.4f, -0.1f, 0.2f};
    float acc[3];
    point_acceleration(a, pf, acc);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(acc[k], A[k] + ap[k] + (ilin == 3 ? wv[k] : 0.0), 1e-7) << ilin;
  }
  // the record at the origin, beta = 0.3
  in.ILIN = 0;
  in.IFORM = 0;
  in.NACCEL = 1;
  a.beta = 0.3f;
  write_accelerations(a, kUnit);
  const auto f = fields(lines().at(0));
  ASSERT_EQ(f.size(), 4u);
  const double c = std::cos(0.3), s = std::sin(0.3);
  const double ref[3] = {(c * A[0] - s * A[2]) * 9.81, A[1] * 9.81, (s * A[0] + c * A[2]) * 9.81};
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(num(f[static_cast<std::size_t>(k + 1)]), ref[k], 1e-6) << k;
}

}  // namespace
}  // namespace kelvo::solver::test
