// The curvature m-terms by finite differences: the identities of K = (x_v x W_u + W_v x x_u) / A
// on plane sheets, the exactness of the second-order stencils for a quadratic flow (one-sided
// ends included), the input checks, the edge copies and the driver's sheet walk.
#include "solver/setup/tests/steady_flow_fixture.hpp"

namespace kelvo::solver::test {
namespace {

// Positions and a flow on a grid of nu x nv points, 3 values per point, l fastest.
struct Field {
  int nu = 0, nv = 0;
  std::vector<float> x, w, k;
  Field(int nu_, int nv_) : nu(nu_), nv(nv_), x(3 * nu_ * nv_), w(3 * nu_ * nv_), k(3 * nu_ * nv_, -99.0f) {}
  std::size_t at(int l, int j) const { return 3 * (static_cast<std::size_t>(j - 1) * nu + (l - 1)); }
};

// A plane grid x(l, j) = o + l a + j b with the flow w(x) at every point.
Field plane_field(int nu, int nv, const D3& o, const D3& a, const D3& b, const std::function<D3(const D3&)>& w) {
  Field f(nu, nv);
  for (int j = 1; j <= nv; ++j)
    for (int l = 1; l <= nu; ++l) {
      const D3 p{o[0] + l * a[0] + j * b[0], o[1] + l * a[1] + j * b[1], o[2] + l * a[2] + j * b[2]};
      const D3 v = w(p);
      for (int c = 0; c < 3; ++c) {
        f.x[f.at(l, j) + c] = static_cast<float>(p[c]);
        f.w[f.at(l, j) + c] = static_cast<float>(v[c]);
      }
    }
  return f;
}

const D3 kO{0.3, -0.2, -1.1}, kA{0.25, 0.05, 0.02}, kB{-0.04, 0.03, 0.2};

TEST(MjtermKappa, PlaneSheetIdentitiesAtEveryComputedPoint) {
  const D3 n = unit(cross(kA, kB));
  const D3 omega{0.7, -1.3, 0.4};
  const double s = 0.45;
  const struct Case {
    const char* name;
    std::function<D3(const D3&)> w;
    D3 expected;
  } cases[] = {
      {"uniform flow", [](const D3&) { return D3{1.2, -0.4, 0.3}; }, D3{0, 0, 0}},
      {"rotation", [&](const D3& p) { return cross(omega, p); }, cross(n, omega)},
      {"rotation plus a uniform stream",
       [&](const D3& p) {
         const D3 r = cross(omega, p);
         return D3{r[0] + 2.0, r[1] - 1.0, r[2]};
       },
       cross(n, omega)},
      {"expansion", [&](const D3& p) { return D3{s * p[0], s * p[1], s * p[2]}; }, D3{-2 * s * n[0], -2 * s * n[1], -2 * s * n[2]}},
  };
  for (const auto& c : cases) {
    for (const int ibound : {0, 1}) {
      Field f = plane_field(7, 6, kO, kA, kB, c.w);
      const auto out = listing_capture::run(
          [&](int lis) { MJTERM_KAPPA(lis, f.nu, f.nv, f.x.data(), f.w.data(), f.k.data(), ibound); });
      ASSERT_FALSE(out.stopped) << c.name << out.text;
      for (int j = 1; j <= f.nv; ++j)
        for (int l = 1; l <= f.nu; ++l) {
          const bool computed = l > ibound && l <= f.nu - ibound && j > ibound && j <= f.nv - ibound;
          for (int q = 0; q < 3; ++q) {
            if (computed)
              EXPECT_NEAR(f.k[f.at(l, j) + q], c.expected[q], 2e-4) << c.name << " ibound " << ibound << " at " << l << ", " << j;
            else
              EXPECT_EQ(f.k[f.at(l, j) + q], -99.0f) << c.name << " written outside the range at " << l << ", " << j;
          }
        }
    }
  }
}

// The three-point stencils are exact for a flow quadratic in the position: K at every point,
// the ends included, is the one of the exact derivatives W_u = J a, W_v = J b.
TEST(MjtermKappa, QuadraticFlowIsDifferencedExactlyUpToTheEnds) {
  auto w = [](const D3& p) { return D3{p[0] * p[0] - 0.5 * p[1] * p[2], p[1] * p[0] + 0.3 * p[2] * p[2], p[1] * p[1] - p[0] * p[2]}; };
  auto jac_times = [](const D3& p, const D3& d) {
    return D3{2 * p[0] * d[0] - 0.5 * (p[2] * d[1] + p[1] * d[2]), p[0] * d[1] + p[1] * d[0] + 0.6 * p[2] * d[2],
              2 * p[1] * d[1] - (p[2] * d[0] + p[0] * d[2])};
  };
  Field f = plane_field(6, 7, kO, kA, kB, w);
  const auto out = listing_capture::run([&](int lis) { MJTERM_KAPPA(lis, f.nu, f.nv, f.x.data(), f.w.data(), f.k.data(), 0); });
  ASSERT_FALSE(out.stopped) << out.text;
  const double area = std::sqrt(dot(cross(kA, kB), cross(kA, kB)));
  for (int j = 1; j <= f.nv; ++j)
    for (int l = 1; l <= f.nu; ++l) {
      const D3 p{kO[0] + l * kA[0] + j * kB[0], kO[1] + l * kA[1] + j * kB[1], kO[2] + l * kA[2] + j * kB[2]};
      const D3 t1 = cross(kB, jac_times(p, kA)), t2 = cross(jac_times(p, kB), kA);
      for (int q = 0; q < 3; ++q)
        EXPECT_NEAR(f.k[f.at(l, j) + q], (t1[q] + t2[q]) / area, 2e-4) << l << ", " << j << " component " << q + 1;
    }
}

TEST(MjtermKappa, ReversingOneDirectionReversesK) {
  const D3 omega{0.2, 0.9, -0.5};
  Field f = plane_field(6, 6, kO, kA, kB, [&](const D3& p) { return cross(omega, p); });
  Field r = plane_field(6, 6, D3{kO[0] + 7 * kA[0], kO[1] + 7 * kA[1], kO[2] + 7 * kA[2]}, D3{-kA[0], -kA[1], -kA[2]}, kB,
                        [&](const D3& p) { return cross(omega, p); });
  (void)listing_capture::run([&](int lis) {
    MJTERM_KAPPA(lis, 6, 6, f.x.data(), f.w.data(), f.k.data(), 1);
    MJTERM_KAPPA(lis, 6, 6, r.x.data(), r.w.data(), r.k.data(), 1);
  });
  for (int j = 2; j <= 5; ++j)
    for (int l = 2; l <= 5; ++l)
      for (int q = 0; q < 3; ++q) EXPECT_NEAR(r.k[r.at(7 - l, j) + q], -f.k[f.at(l, j) + q], 1e-4);
}

TEST(MjtermKappa, InputChecksStopWithTheirBlocks) {
  const struct Case {
    const char* name;
    int nu, nv, ibound;
    bool collapse;  // every point of a grid line on the same position
    std::vector<std::string> lines;
  } cases[] = {
      {"ibound 2", 8, 8, 2, false, {"ibound should be 0 or 1", "ibound =            2"}},
      {"ibound -1", 8, 8, -1, false, {"ibound should be 0 or 1", "ibound =           -1"}},
      {"nu 5 with ibound 1", 5, 8, 1, false, {"Two few panels on sheet in order to use Finite Diff.", "nu =            5", "nv =            8"}},
      {"nv 3 with ibound 0", 8, 3, 0, false, {"Two few panels on sheet in order to use Finite Diff."}},
      {"coinciding positions", 6, 6, 1, true, {"Singular parameterization detected.", "dxdu =    0.00000000       0.00000000       0.00000000"}},
  };
  for (const auto& c : cases) {
    Field f = c.collapse ? plane_field(c.nu, c.nv, kO, D3{0, 0, 0}, kB, [](const D3&) { return D3{1, 0, 0}; })
                         : plane_field(c.nu, c.nv, kO, kA, kB, [](const D3&) { return D3{1, 0, 0}; });
    const auto out = listing_capture::run(
        [&](int lis) { MJTERM_KAPPA(lis, c.nu, c.nv, f.x.data(), f.w.data(), f.k.data(), c.ibound); });
    EXPECT_TRUE(out.stopped) << c.name;
    EXPECT_EQ(out.status, 0) << c.name;
    EXPECT_TRUE(listing_capture::has(out, " ERROR: Error detected in MJTERM_KAPPA:\n")) << c.name << out.text;
    for (const auto& l : c.lines) EXPECT_TRUE(listing_capture::has(out, l)) << c.name << ": " << l << "\n" << out.text;
    if (c.collapse) {
      EXPECT_TRUE(listing_capture::has(out, "xpos(i,j),i,j = ")) << out.text;
      // the one-sided difference at l = 2 keeps a rounding residue; the central one at l = 3
      // vanishes exactly, and that point is named
      EXPECT_TRUE(listing_capture::has(out, "           3           2\n")) << out.text;
    } else {
      for (float v : f.k) EXPECT_EQ(v, -99.0f) << c.name << ": nothing written before the check";
    }
  }
  // six lines with ibound 1 are accepted
  Field ok = plane_field(6, 6, kO, kA, kB, [](const D3&) { return D3{1, 0, 0}; });
  EXPECT_FALSE(listing_capture::run([&](int lis) { MJTERM_KAPPA(lis, 6, 6, ok.x.data(), ok.w.data(), ok.k.data(), 1); }).stopped);
}

// Each value names its point: 1000 c + 10 l + j.
float tag(int c, int l, int j) { return 1000.0f * c + 10.0f * l + j; }

TEST(KappaEdge, RowsAndCornersNextToTheRingTakeTheInwardValues) {
  for (const auto& dims : {std::array<int, 2>{6, 6}, std::array<int, 2>{8, 7}}) {
    const int nu = dims[0], nv = dims[1];
    // a free-surface sheet first: its block is left alone and shifts the hull block
    const int nfs = 6 * 6;
    FArray<float, 2> kappa({1, 3}, {1, nfs + nu * nv});
    for (int i = 1; i <= nfs; ++i)
      for (int c = 1; c <= 3; ++c) kappa(c, i) = -static_cast<float>(i);
    for (int j = 1; j <= nv; ++j)
      for (int l = 1; l <= nu; ++l)
        for (int c = 1; c <= 3; ++c) kappa(c, nfs + (j - 1) * nu + l) = tag(c, l, j);
    FArray<int, 1> type({1, 2}), n1({1, 2}), n2({1, 2});
    type(1) = 3, n1(1) = 6, n2(1) = 6;
    type(2) = 2, n1(2) = nu, n2(2) = nv;
    KAPPA_EDGE(kappa, 2, type, n1, n2);
    for (int i = 1; i <= nfs; ++i)
      for (int c = 1; c <= 3; ++c) EXPECT_EQ(kappa(c, i), -static_cast<float>(i));
    for (int j = 1; j <= nv; ++j)
      for (int l = 1; l <= nu; ++l) {
        const bool ring = l == 1 || l == nu || j == 1 || j == nv;
        const int ls = ring ? l : std::clamp(l, 3, nu - 2), js = ring ? j : std::clamp(j, 3, nv - 2);
        for (int c = 1; c <= 3; ++c)
          EXPECT_EQ(kappa(c, nfs + (j - 1) * nu + l), tag(c, ls, js)) << nu << "x" << nv << " at " << l << ", " << j;
      }
  }
}

TEST_F(SteadyFlowTest, DriverFillsHullSheetsOnlyFromTheRelativeFlow) {
  // a free-surface sheet between two hull sheets; W = U - v of a rotation
  const D3 omega{0.0, 0.0, 0.3};
  build({plane_sheet(7, 6, 2, kO, kA, kB), plane_sheet(6, 6, 3, D3{0, 1, 0}, D3{0.3, 0, 0}, D3{0, 0.3, 0}),
         plane_sheet(6, 8, 2, D3{0, -1, -0.5}, D3{0.2, 0, 0}, D3{0, 0, 0.1})});
  auto& A = arrays;
  // v = (1, 0.5, 0.2) + (-0.6, 0.4, 0.1) x r, U = (2 - 0.3 y, 0.3 x)
  const D3 w_base{-0.6, 0.4, 0.1};
  frame_velocity(2.0f, 0.0f, 0.3f);
  for (int i = 1; i <= ntot_; ++i) {
    const D3 p{pm::grid.xct(1, i), pm::grid.xct(2, i), pm::grid.xct(3, i)};
    const D3 r = cross(w_base, p);
    A.bf_vx(i) = static_cast<float>(1.0 + r[0]);
    A.bf_vy(i) = static_cast<float>(0.5 + r[1]);
    A.bf_vz(i) = static_cast<float>(0.2 + r[2]);
  }
  const D3 omega_w{omega[0] - w_base[0], omega[1] - w_base[1], omega[2] - w_base[2]};
  FArray<float, 2> kappa({1, 3}, {1, ntot_});
  kappa.fill(-5.0f);
  const auto& g = pm::grid;
  const auto out = listing_capture::run([&](int lis) {
    MJTERM_KAPPA_DRIVER(lis, kappa, 3, g.KP, g.NP1, g.NP2, g.xct, A.bf_vx, A.bf_vy, A.bf_vz, A.fvx, A.fvy, ntot_, g.nslot, g.maxsh);
  });
  ASSERT_FALSE(out.stopped) << out.text;
  int o = 0;
  for (int s = 1; s <= 3; ++s) {
    const D3 n{g.nvec(1, o + 1), g.nvec(2, o + 1), g.nvec(3, o + 1)};
    const D3 expected = g.KP(s) == 2 ? cross(n, omega_w) : D3{0, 0, 0};
    for (int j = 1; j <= g.NP2(s); ++j)
      for (int l = 1; l <= g.NP1(s); ++l) {
        const bool ring = l == 1 || l == g.NP1(s) || j == 1 || j == g.NP2(s);
        for (int c = 1; c <= 3; ++c)
          EXPECT_NEAR(kappa(c, o + (j - 1) * g.NP1(s) + l), ring ? 0.0 : expected[c - 1], 1e-4) << s << ": " << l << ", " << j;
      }
    o += g.NP(s);
  }
}

}  // namespace
}  // namespace kelvo::solver::test
