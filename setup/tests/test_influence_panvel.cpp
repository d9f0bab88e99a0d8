// panel_kernel, panvel and GETVEL: source and dipole potentials of one flat panel and their
// gradients in every zone, and the velocity records of the journal.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <vector>

#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "setup/influence.hpp"
#include "setup/tests/influence_fixture.hpp"

namespace kelvo::setup {
namespace {

using test::TestGrid;
using test::Vec3;

TestGrid one_panel(const Vec3 c1, const Vec3 c2, const Vec3 c3, const Vec3 c4) {
  TestGrid g;
  g.add_patch(1, 1, [=](int a, int b) {
    if (a == 2 && b == 2) return c1;
    if (a == 2 && b == 1) return c2;
    if (a == 1 && b == 1) return c3;
    return c4;
  });
  g.build();
  return g;
}

PanelKernelOut kernel_at(const TestGrid& g, int k, double x, double y, double z) {
  float cxi[4], ceta[4], side[4], mom[15];
  for (int c = 0; c < 4; ++c) {
    cxi[c] = g.panel_corner_xi(c + 1, k);
    ceta[c] = g.panel_corner_eta(c + 1, k);
    side[c] = g.panel_side_length(c + 1, k);
  }
  for (int m = 0; m < 15; ++m) mom[m] = g.panel_moments(m + 1, k);
  const float ref[2] = {g.panel_ref(1, k), g.panel_ref(2, k)};
  PanelKernelOut o;
  panel_kernel(float(x), float(y), float(z), cxi, ceta, mom, side, ref, 1, o);
  return o;
}

// Reference potentials and gradients by quadrature over the flat panel (local frame):
// phi = int 1/r, psi = int z/r^3, grad phi = int (Q - P)/r^3, grad psi = grad of z/r^3.
struct Ref {
  double phi = 0, psi = 0, px = 0, py = 0, qx = 0, qy = 0, qz = 0;
};
Ref reference(const TestGrid& g, int k, double x, double y, double z, int nsub = 48) {
  static const double gx[8] = {-0.9602898564975363, -0.7966664774136267, -0.5255324099163290,
                               -0.1834346424956498, 0.1834346424956498,  0.5255324099163290,
                               0.7966664774136267,  0.9602898564975363};
  static const double gw[8] = {0.1012285362903763, 0.2223810344533745, 0.3137066458778873, 0.3626837833783620,
                               0.3626837833783620, 0.3137066458778873, 0.2223810344533745, 0.1012285362903763};
  double xi[4], eta[4];
  for (int q = 0; q < 4; ++q) {
    xi[q] = g.panel_corner_xi(q + 1, k);
    eta[q] = g.panel_corner_eta(q + 1, k);
  }
  Ref r;
  for (int cu = 0; cu < nsub; ++cu)
    for (int cv = 0; cv < nsub; ++cv)
      for (int a = 0; a < 8; ++a)
        for (int b = 0; b < 8; ++b) {
          const double s = (cu + 0.5 * (1 + gx[a])) / nsub, t = (cv + 0.5 * (1 + gx[b])) / nsub;
          const double w = gw[a] * gw[b] * 0.25 / (nsub * nsub);
          const double X = (1 - s) * (1 - t) * xi[2] + s * (1 - t) * xi[1] + s * t * xi[0] + (1 - s) * t * xi[3];
          const double Y = (1 - s) * (1 - t) * eta[2] + s * (1 - t) * eta[1] + s * t * eta[0] + (1 - s) * t * eta[3];
          const double xs = -(1 - t) * xi[2] + (1 - t) * xi[1] + t * xi[0] - t * xi[3];
          const double xt = -(1 - s) * xi[2] - s * xi[1] + s * xi[0] + (1 - s) * xi[3];
          const double ys = -(1 - t) * eta[2] + (1 - t) * eta[1] + t * eta[0] - t * eta[3];
          const double yt = -(1 - s) * eta[2] - s * eta[1] + s * eta[0] + (1 - s) * eta[3];
          const double J = std::fabs(xs * yt - xt * ys) * w;
          const double dx = x - X, dy = y - Y;
          const double r2 = dx * dx + dy * dy + z * z, rr = std::sqrt(r2), r3 = rr * r2, r5 = r3 * r2;
          r.phi += J / rr;
          r.psi += J * z / r3;
          r.px -= J * dx / r3;
          r.py -= J * dy / r3;
          r.qx -= J * 3 * z * dx / r5;
          r.qy -= J * 3 * z * dy / r5;
          r.qz += J * (1 / r3 - 3 * z * z / r5);
        }
  return r;
}

void expect_matches(const PanelKernelOut& o, const Ref& r, double rel, const char* what) {
  const double sp = std::fabs(r.phi), sq = std::hypot(r.psi, std::hypot(r.px, r.py));
  const double sg = std::hypot(r.qx, std::hypot(r.qy, r.qz));
  EXPECT_NEAR(o.phi, r.phi, rel * sp) << what;
  EXPECT_NEAR(o.psi, r.psi, rel * sq) << what;
  EXPECT_NEAR(o.dphi_dxi, r.px, rel * sq) << what;
  EXPECT_NEAR(o.dphi_deta, r.py, rel * sq) << what;
  EXPECT_NEAR(o.dpsi_dxi, r.qx, rel * sg) << what;
  EXPECT_NEAR(o.dpsi_deta, r.qy, rel * sg) << what;
  EXPECT_NEAR(o.dpsi_dzeta, r.qz, rel * sg) << what;
}

TEST(PanelKernel, NearZoneMatchesQuadrature) {
  TestGrid g = one_panel({1.1, 0.9, 0}, {1.0, -0.1, 0}, {0, 0, 0}, {0.1, 1.0, 0});
  struct Case {
    Vec3 p;
    const char* what;
  } cases[] = {{{0.5, 0.4, 0.3}, "above inside"},     {{0.5, 0.4, -0.3}, "below inside"},
               {{1.8, 0.5, 0.4}, "beside"},            {{-0.6, -0.7, -0.9}, "off a corner"},
               {{0.0, 0.0, 0.25}, "above corner 3"},   {{1.1, 0.9, -0.3}, "below corner 1"},
               {{0.55, -0.05, 0.08}, "close to side 2"}, {{2.5, 1.0, 0.2}, "near the extension of side 1"},
               {{3.0, 3.0, 1.5}, "zone edge"}};
  for (const auto& c : cases) {
    Vec3 l{};
    for (int r = 0; r < 3; ++r)
      for (int cc = 0; cc < 3; ++cc) l[r] += g.panel_frame(1 + r + 3 * cc, 5) * (c.p[cc] - g.xct(cc + 1, 5));
    ASSERT_LE(l[0] * l[0] + l[1] * l[1] + l[2] * l[2], 40 * g.panel_moments(1, 5)) << c.what;
    expect_matches(kernel_at(g, 5, l[0], l[1], l[2]), reference(g, 5, l[0], l[1], l[2]), 2e-5, c.what);
  }
}

// Beyond r^2 = 40 A the dipole potential is the exact -d/dzeta of the truncated series (the
// rule "n zeta / r^2 times each term of order R_n" would be wrong by (M20 + M02) zeta / r^5,
// about 4e-3 relative at the zone boundary). Every output agrees with the quadrature to the
// truncation of the series and is continuous across both zone limits.
// Both a near-parallelogram and a trapezoid, whose first moments about the mean of its
// corners do not vanish (the series keeps its first-order term).
TEST(PanelKernel, FarAndMiddleZonesAreExactDerivativesOfTheSeries) {
  for (const bool trapezoid : {false, true}) {
    TestGrid g = trapezoid ? one_panel({0.3, 0.5, 0}, {0.8, -0.5, 0}, {-0.8, -0.5, 0}, {-0.3, 0.5, 0})
                           : one_panel({0.6, 0.45, 0}, {0.5, -0.5, 0}, {-0.5, -0.45, 0}, {-0.4, 0.5, 0});
    if (trapezoid) {
      EXPECT_GT(std::fabs(g.panel_moments(6, 5)), 0.05 * g.panel_moments(1, 5));  // M01
    }
    const double A = g.panel_moments(1, 5);
    const Vec3 dirs[] = {{0, 0, 1}, {0.5, 0.3, 0.81}, {-0.7, 0.2, -0.68}, {0.6, -0.6, 0.53}};
    for (double bound : {40.0, 150.0}) {
      for (const Vec3& d0 : dirs) {
        const Vec3 d = TestGrid::unit(d0);
        PanelKernelOut side[2];
        for (int s = 0; s < 2; ++s) {
          const double r = std::sqrt(bound * A) * (s == 0 ? 1 - 2e-6 : 1 + 2e-6);
          const Vec3 l{r * d[0], r * d[1], r * d[2]};
          side[s] = kernel_at(g, 5, l[0], l[1], l[2]);
          // fourth-order series beyond 40 A, second-order beyond 150 A
          // the exact side sums lose about 5e-5 to cancellation in single precision at the outer
          // edge of the near zone
          const double rel = (bound == 40.0) ? 1e-4 : (s == 0 ? 1e-4 : 4e-4);
          expect_matches(side[s], reference(g, 5, l[0], l[1], l[2], 8), rel, bound == 40 ? "40 A" : "150 A");
        }
        const double jump = bound == 40.0 ? 2e-4 : 1e-3;
        EXPECT_NEAR(side[0].phi, side[1].phi, jump * std::fabs(side[0].phi));
        EXPECT_NEAR(side[0].psi, side[1].psi, jump * std::fabs(side[0].psi) + 1e-7);
        EXPECT_NEAR(side[0].dpsi_dzeta, side[1].dpsi_dzeta,
                    jump * std::hypot(side[0].dpsi_dzeta, side[0].dpsi_dxi) + 1e-7);
      }
    }
  }
  // far above the centre of a square: phi ~ A / r, psi ~ A / r^2, grad phi points down
  TestGrid sq = one_panel({0.5, 0.5, 0}, {0.5, -0.5, 0}, {-0.5, -0.5, 0}, {-0.5, 0.5, 0});
  const auto o = kernel_at(sq, 5, 0, 0, 30);
  EXPECT_NEAR(o.phi, 1 / 30.0, 1e-4 / 30);
  EXPECT_NEAR(o.psi, 1 / 900.0, 1e-3 / 900);
  EXPECT_GT(o.psi, 0);
  EXPECT_LT(-o.psi, 0);  // d(phi)/d(zeta) = -psi: towards the panel
}

TEST(PanelKernel, SolidAngleAboveAndBelowTheCentreOfASquare) {
  TestGrid g = one_panel({1, 1, 0}, {1, -1, 0}, {-1, -1, 0}, {-1, 1, 0});
  for (double z : {1e-3, 0.1, 0.5, 1.0, 3.0}) {
    const double expect = 2 * M_PI - 4 * std::atan(z * std::sqrt(2 + z * z));
    EXPECT_NEAR(kernel_at(g, 5, 0, 0, z).psi, expect, 3e-6) << z;
    EXPECT_NEAR(kernel_at(g, 5, 0, 0, -z).psi, -expect, 3e-6) << z;
  }
}

TEST(PanelKernel, PointsInThePanelPlane) {
  TestGrid g = one_panel({0.5, 0.5, 0}, {0.5, -0.5, 0}, {-0.5, -0.5, 0}, {-0.5, 0.5, 0});
  auto F = [](double a, double b) { return a * std::asinh(b / a) + b * std::asinh(a / b); };
  struct Case {
    double x, y;
  } cases[] = {{0, 0}, {0.21, -0.13}, {0.45, 0.4}};
  for (const auto& c : cases) {
    const auto o = kernel_at(g, 5, c.x, c.y, 0.0);
    const double exact = F(0.5 - c.x, 0.5 - c.y) + F(c.x + 0.5, 0.5 - c.y) + F(0.5 - c.x, c.y + 0.5) +
                         F(c.x + 0.5, c.y + 0.5);
    EXPECT_EQ(o.psi, 0.0f);
    EXPECT_NEAR(o.phi, exact, 2e-5 * exact);
    EXPECT_GT(o.phi, 0);
  }
  // outside the panel, in its plane: psi is 0 and phi the plain side sum
  const auto out = kernel_at(g, 5, 1.5, 0.2, 0.0);
  EXPECT_EQ(out.psi, 0.0f);
  EXPECT_NEAR(out.phi, reference(g, 5, 1.5, 0.2, 0.0).phi, 1e-5);
}

// panvel on a tilted panel: grad phi in global axes equals the central difference of phi.
TEST(PanelKernel, PanvelGradientsInGlobalAxes) {
  TestGrid g = one_panel({0.9, 0.4, 0.5}, {0.8, -0.3, 0.1}, {0.0, -0.2, -0.3}, {0.1, 0.5, 0.1});
  for (const Vec3 p : {Vec3{0.7, 0.3, 0.9}, Vec3{-0.5, 0.2, -0.4}, Vec3{4.0, -3.0, 2.0}, Vec3{6.0, -4.0, 3.0}}) {
    float P[3] = {float(p[0]), float(p[1]), float(p[2])};
    float psi, phi, gphi[3], gpsi[3];
    panvel(P, 5, g.view, psi, phi, 1, gphi, gpsi);
    // a step large enough that the rounding of phi does not swamp the difference
    const float h = 1e-2f;
    for (int c = 0; c < 3; ++c) {
      float Pp[3] = {P[0], P[1], P[2]}, Pm[3] = {P[0], P[1], P[2]};
      Pp[c] += h;
      Pm[c] -= h;
      float psp, php, psm, phm, dummy[3], dummy2[3];
      panvel(Pp, 5, g.view, psp, php, 1, dummy, dummy2);
      panvel(Pm, 5, g.view, psm, phm, 1, dummy, dummy2);
      const double scale = std::hypot(gphi[0], std::hypot(gphi[1], gphi[2]));
      EXPECT_NEAR(gphi[c], (php - phm) / (2 * h), 2e-3 * scale) << c;
      const double qs = std::hypot(gpsi[0], std::hypot(gpsi[1], gpsi[2]));
      EXPECT_NEAR(gpsi[c], (psp - psm) / (2 * h), 2e-3 * qs + 1e-5) << c;
    }
  }
}

// ----- GETVEL records -------------------------------------------------------------------------

std::vector<std::vector<float>> read_records(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::vector<float>> recs;
  std::int32_t n = 0;
  while (in.read(reinterpret_cast<char*>(&n), 4)) {
    std::vector<float> v(static_cast<std::size_t>(n) / 4);
    in.read(reinterpret_cast<char*>(v.data()), n);
    std::int32_t tail = 0;
    in.read(reinterpret_cast<char*>(&tail), 4);
    EXPECT_EQ(tail, n);
    recs.push_back(v);
  }
  return recs;
}

std::array<float, 3> vel(const TestGrid& g, float x, float y, float z) {
  float P[3] = {x, y, z}, psi, phi, gphi[3], gpsi[3];
  panvel(P, 5, g.view, psi, phi, 1, gphi, gpsi);
  return {gphi[0], gphi[1], gphi[2]};
}

TEST(Getvel, RecordsOfFullAndHalfModelsWithAndWithoutImage) {
  // a hull-like panel below the water, tilted
  TestGrid g = one_panel({1.0, 0.6, -0.3}, {1.0, 0.1, -0.6}, {0.0, 0.1, -0.6}, {0.0, 0.6, -0.3});
  const auto file = std::filesystem::path("getvel.jou4");
  std::filesystem::remove(file);
  const int jou = 14;
  fio::OpenSpec spec;
  spec.file = file.string();
  spec.form = "UNFORMATTED";
  spec.status = "REPLACE";
  ASSERT_EQ(fio::OPEN(jou, spec), 0);
  const float x = 0.4f, y = 0.35f, z = -0.2f, depth = 1.5f;
  GETVEL(0, x, y, z, 5, jou, -1.0f, 6);
  GETVEL(0, x, y, z, 5, jou, depth, 6);
  GETVEL(1, x, y, z, 5, jou, 0.0f, 6);
  GETVEL(1, x, y, z, 5, jou, depth, 6);
  ASSERT_EQ(fio::CLOSE(jou), 0);
  const auto recs = read_records(file);
  ASSERT_EQ(recs.size(), 4u);
  ASSERT_EQ(recs[0].size(), 3u);
  ASSERT_EQ(recs[1].size(), 3u);
  ASSERT_EQ(recs[2].size(), 6u);
  ASSERT_EQ(recs[3].size(), 6u);
  const float zi = -z - 2 * depth;
  const auto v0 = vel(g, x, y, z), vm = vel(g, x, -y, z), vi = vel(g, x, y, zi), vim = vel(g, x, -y, zi);
  // the mirror velocity enters with y reversed, the image velocity with z reversed
  const float ry[3] = {1, -1, 1}, rz[3] = {1, 1, -1};
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(recs[0][c], v0[c]);
    EXPECT_FLOAT_EQ(recs[1][c], v0[c] + rz[c] * vi[c]);
    EXPECT_FLOAT_EQ(recs[2][c], v0[c] + ry[c] * vm[c]);
    EXPECT_FLOAT_EQ(recs[2][c + 3], v0[c] - ry[c] * vm[c]);
    EXPECT_FLOAT_EQ(recs[3][c], v0[c] + ry[c] * vm[c] + rz[c] * vi[c] + ry[c] * rz[c] * vim[c]);
    EXPECT_FLOAT_EQ(recs[3][c + 3], v0[c] - ry[c] * vm[c] + rz[c] * vi[c] - ry[c] * rz[c] * vim[c]);
  }
}

// What the reflection is for: the symmetric flow crosses no y = 0 plane, the antisymmetric flow
// no tangential velocity there, and no flow passes the sea bottom z = -depth.
TEST(Getvel, VelocitiesObeyTheSymmetryPlaneAndTheSeaBottom) {
  TestGrid g = one_panel({1.0, 0.6, -0.3}, {1.0, 0.1, -0.6}, {0.0, 0.1, -0.6}, {0.0, 0.6, -0.3});
  const auto file = std::filesystem::path("planes.jou4");
  fio::OpenSpec spec;
  spec.file = file.string();
  spec.form = "UNFORMATTED";
  spec.status = "REPLACE";
  ASSERT_EQ(fio::OPEN(14, spec), 0);
  const float depth = 2.0f;
  GETVEL(1, 0.3f, 0.0f, -0.5f, 5, 14, -1.0f, 6);   // on the symmetry plane
  GETVEL(0, 0.3f, 0.2f, -depth, 5, 14, depth, 6);  // on the sea bottom
  GETVEL(1, 0.8f, 0.0f, -depth, 5, 14, depth, 6);  // on both
  ASSERT_EQ(fio::CLOSE(14), 0);
  const auto recs = read_records(file);
  ASSERT_EQ(recs.size(), 3u);
  EXPECT_EQ(recs[0][1], 0.0f);  // symmetric: vy = 0
  EXPECT_NE(recs[0][4], 0.0f);  // antisymmetric: vy carries the flow
  EXPECT_EQ(recs[0][3], 0.0f);  // antisymmetric: vx = 0
  EXPECT_NEAR(recs[1][2], 0.0f, 1e-7f);
  EXPECT_NE(recs[1][0], 0.0f);
  EXPECT_EQ(recs[2][1], 0.0f);
  EXPECT_NEAR(recs[2][2], 0.0f, 1e-7f);
  EXPECT_NEAR(recs[2][5], 0.0f, 1e-7f);
}

TEST(Getvel, FailedWriteStopsTheRunWithMessage) {
  TestGrid g = one_panel({1.0, 0.6, -0.3}, {1.0, 0.1, -0.6}, {0.0, 0.1, -0.6}, {0.0, 0.6, -0.3});
  struct Case {
    const char* name;
    bool read_only;  // the journal is open for reading only: the write fails
    float x;         // field point x; NaN gives a velocity that no journal may hold
    const char* line2, *line3;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {"read_only", true, 0.3f, " ERROR: Not able to write data to unit: ", "readonly.jou4"},
      {"not_finite", false, nan, " ERROR: A record of the journal nan.jou4 would hold a non-finite value", "GETVEL"},
  };
  for (const Case& c : cases) {
    const std::string file = c.read_only ? "readonly.jou4" : "nan.jou4";
    { std::ofstream(file) << ""; }
    fio::OpenSpec spec;
    spec.file = file;
    spec.form = "UNFORMATTED";
    spec.status = "OLD";
    if (c.read_only) spec.action = "READ";
    ASSERT_EQ(fio::OPEN(14, spec), 0);
    fio::OpenSpec lis;
    lis.file = "getvel.lis";
    lis.status = "REPLACE";
    ASSERT_EQ(fio::OPEN(21, lis), 0);
    int status = -1;
    try {
      GETVEL(0, c.x, 0.2f, -0.5f, 5, 14, -1.0f, 21);
    } catch (const ProgramStop& s) {
      status = s.status;
    }
    EXPECT_NE(status, -1) << c.name;
    EXPECT_NE(status, 0) << c.name;  // a failed run does not report success
    ASSERT_EQ(fio::CLOSE(14), 0);
    ASSERT_EQ(fio::CLOSE(21), 0);
    EXPECT_EQ(std::filesystem::file_size(file), 0u) << c.name;
    std::ifstream in("getvel.lis");
    std::string l1, l2, l3;
    std::getline(in, l1);
    std::getline(in, l2);
    std::getline(in, l3);
    EXPECT_EQ(l1, " GETVEL") << c.name;
    EXPECT_EQ(l2.rfind(c.line2, 0), 0u) << l2;
    if (c.read_only) {
      EXPECT_NE(l2.find("14"), std::string::npos) << l2;
    }
    // the second line names the file and the reason
    EXPECT_NE(l3.find(c.line3), std::string::npos) << c.name << ": " << l3;
  }
}

}  // namespace
}  // namespace kelvo::setup
