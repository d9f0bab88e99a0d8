// Panel velocities and potential rates: linear potentials on flat and tilted sheets of a real
// grid give their gradient in both variants, the time differences of each kind of step, the
// numbering and mirror records of the panel table, and the refusal of sheets too small for
// the finite differences.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "panel_model/panel_model.hpp"
#include "platform/team.hpp"
#include "solver/core/tests/solver_fixture.hpp"
#include "solver/flow/wvpr.hpp"

namespace kelvo::solver::test {
namespace {

namespace pm = kelvo::panel_model;
using V3 = std::array<double, 3>;

struct Sheet {
  int n1, n2, kp, mp;  // panels, type, wet flag
  V3 O, A, B;          // first node and the node steps along the two directions
};

double dot(const V3& a, const V3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Centre of element (a, b) of a flat sheet; also the point that gives the B-spline coefficient
// (i, j) = (a + 1, b + 1) of a linear field: the basis carries the factor 64 (a value at a
// panel centre is the 1, 6, 1 / 6, 36, 6 / 1, 6, 1 sum of its nine coefficients), so the
// coefficient is 1/64 of the field there.
V3 centre(const Sheet& s, double a, double b) {
  V3 x;
  for (int d = 0; d < 3; ++d) x[d] = s.O[d] + (a - 0.5) * s.A[d] + (b - 0.5) * s.B[d];
  return x;
}

// A grid of flat parallelogram sheets built by the panel-model routines.
// fd_tangents: also the finite-difference maps (singular on a sheet one panel wide).
pm::Grid make_grid(const std::vector<Sheet>& sheets, bool fd_tangents = true) {
  int ntot = 0;
  for (const auto& s : sheets) ntot += (s.n1 + 2) * (s.n2 + 2);
  pm::GridDims d;
  d.maxsh = static_cast<int>(sheets.size());
  d.maxn = 1;
  d.ntot = ntot;
  d.npan = 1;
  pm::Grid g;
  pm::allocate_grid(g, d);
  g.npatch = d.maxsh;
  g.ntot = ntot;
  for (int p = 1; p <= g.npatch; ++p) {
    const Sheet& s = sheets[p - 1];
    g.NP1(p) = s.n1 + 2;
    g.NP2(p) = s.n2 + 2;
    g.NP(p) = g.NP1(p) * g.NP2(p);
    g.KP(p) = s.kp;
    g.MP(p) = s.mp;
  }
  pm::BUILD_INDOM(g.npatch, g.NP1, g.NP2, g.indom);
  pm::BUILD_SPLINE_STENCILS(g.npatch, g.NP1, g.NP2, g.ntot, g.spline_stencil);
  int k = 0;
  for (const auto& s : sheets) {
    for (int j = 1; j <= s.n2 + 2; ++j)
      for (int i = 1; i <= s.n1 + 2; ++i) {
        ++k;
        if (g.indom(k) == 0) continue;
        const int a = i - 1, b = j - 1;
        auto node = [&](int p, int q, int dim) { return s.O[dim] + (p - 1) * s.A[dim] + (q - 1) * s.B[dim]; };
        const int pc[4][2] = {{a + 1, b + 1}, {a + 1, b}, {a, b}, {a, b + 1}};
        for (int c = 0; c < 4; ++c)
          for (int dim = 0; dim < 3; ++dim)
            g.panel_corners(1 + c + 4 * dim, k) = static_cast<float>(node(pc[c][0], pc[c][1], dim));
      }
  }
  pm::PanelFault fault;
  EXPECT_EQ(pm::PANEL_GEOMETRY(g, fault), 0);
  if (fd_tangents) {
    EXPECT_EQ(pm::GRID_TANGENTS_INV(g, fault), 0);
  }
  return g;
}

// Every array of one call, filled with a sentinel that no step writes.
constexpr float kUntouched = 777.0f;

struct Problem {
  FArray<float, 2> bvp_hist_a, bvp_hist_b, phi_hist;
  FArray<float, 3> POT_HISTORY;
  explicit Problem(int n) : bvp_hist_a({3, 5}, n), bvp_hist_b({3, 5}, n), phi_hist({1, 5}, n), POT_HISTORY({1, 5}, 3, n) {
    POT_HISTORY.fill(kUntouched);
  }
  WvprProblem view() { return {bvp_hist_a, bvp_hist_b, phi_hist, POT_HISTORY}; }
};

struct Fixture {
  std::vector<Sheet> sheets;
  pm::Grid g;
  FArray<float, 2> grad_map;
  FArray<float, 1> fvx, fvy;
  Problem sym, asym;
  FArray<float, 3> pterm;
  int nb = 0;

  explicit Fixture(std::vector<Sheet> s)
      : sheets(std::move(s)), g(make_grid(sheets)), grad_map(9, g.nslot), fvx(g.ntot), fvy(g.ntot),
        sym(g.ntot), asym(g.ntot) {
    for (const auto& sh : sheets)
      if (sh.kp == 2 && sh.mp != 0) nb += sh.n1 * sh.n2;
    pterm.resize(5, std::max(1, 2 * nb), 15);
    pterm.fill(kUntouched);
    build_grad_map(g, grad_map);
  }

  WvprArgs args(bool fd, int L, int isym, int ifilter, float dt) {
    return WvprArgs{L, isym, 3, ifilter, dt, sheet_tables(g), g.spline_stencil,
                    fd ? g.grid_tangents_inv : grad_map, fvx, fvy, sym.view(), asym.view(), g.ntot,
                    2 * nb, nb, pterm};
  }

  // The potential grad . x + c0 on every sheet: coefficients at all entries, collocation-point
  // values (levels 1:5 hold c0 * level, so the rate is the same on each sheet), and the normal
  // velocity grad . n at the pass levels.
  void set_linear(Problem& p, const V3& grad, double c0) {
    int k = 0;
    for (const auto& s : sheets)
      for (int j = 1; j <= s.n2 + 2; ++j)
        for (int i = 1; i <= s.n1 + 2; ++i) {
          ++k;
          const V3 x = centre(s, i - 1, j - 1);
          const V3 n = {g.nvec(1, k), g.nvec(2, k), g.nvec(3, k)};
          for (int l = 3; l <= 5; ++l) {
            p.bvp_hist_a(l, k) = static_cast<float>(dot(grad, x) / 64.0);
            p.bvp_hist_b(l, k) = static_cast<float>(dot(grad, n));
          }
          const V3 xc = {g.xct(1, k), g.xct(2, k), g.xct(3, k)};
          for (int l = 1; l <= 5; ++l) p.phi_hist(l, k) = static_cast<float>(dot(grad, xc) + c0 * l);
        }
  }
};

// ---------------------------------------------------------------------------------------------
// Gradient of a linear potential.

struct GradientCase {
  const char* name;
  Sheet sheet;
  V3 grad;
};

TEST(WvprGradient, LinearPotentialGivesItsGradientInBothVariants) {
  const GradientCase cases[] = {
      {"flat, square panels", {5, 4, 2, 1, {0, 0, -1}, {0.3, 0, 0}, {0, 0.2, 0}}, {0.7, -1.3, 0.4}},
      {"flat, directions swapped", {4, 6, 2, 1, {1, 2, -1}, {0, -0.25, 0}, {0.15, 0, 0}}, {-0.2, 0.9, 1.1}},
      {"tilted, sheared", {6, 5, 2, 1, {0.5, -1, -0.4}, {0.25, 0.05, 0.1}, {-0.04, 0.18, 0.12}}, {1.5, 0.3, -0.8}},
      {"vertical side", {5, 5, 2, 1, {0, 0.5, -2}, {0.2, 0, 0}, {0, 0, 0.3}}, {0.1, 2.0, -0.6}},
  };
  for (const auto& c : cases) {
    for (const bool fd : {false, true}) {
      for (const int L : {1, 2}) {
        Fixture f({c.sheet});
        f.set_linear(f.sym, c.grad, 0.0);
        // only the pass level carries the field: level L + 1 of the unknowns (held at L + 3)
        // and level L + 3 of the collocation-point potentials
        for (int e = 1; e <= f.g.ntot; ++e)
          for (int l = 1; l <= 5; ++l) {
            if (l == L + 3) continue;
            f.sym.phi_hist(l, e) = 1e3f * static_cast<float>(e);
            if (l >= 3) f.sym.bvp_hist_a(l, e) = f.sym.bvp_hist_b(l, e) = 1e3f * static_cast<float>(e);
          }
        auto a = f.args(fd, L, 0, 0, 0.1f);
        fd ? WVPR_FD(a) : WVPR(a);
        const double scale = std::sqrt(dot(c.grad, c.grad));
        for (int e = 1; e <= f.g.ntot; ++e) {
          if (f.g.indom(e) == 0) continue;
          for (int d = 1; d <= 3; ++d)
            EXPECT_NEAR(f.sym.POT_HISTORY(L + 3, d, e), c.grad[d - 1], 2e-5 * scale)
                << c.name << (fd ? " (differences)" : " (splines)") << " L " << L << " entry " << e << " component " << d;
        }
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Potential rates and the frame-velocity correction.

struct RateCase {
  const char* name;
  int L, ifilter;
  double t_rate;  // time at which the rate of the quadratic is exact; < 0: phi_4 / dt
};

TEST(WvprRate, QuadraticInTimeGivesTheRateOfEachKindOfStep) {
  const double dt = 0.05, c0 = 0.3, c1 = -1.7, c2 = 2.4;
  auto phi = [&](double t) { return c0 + c1 * t + c2 * t * t; };
  // level k at time k dt: the three-level difference is exact at level 5 for a quadratic, the
  // filter step's first-order difference is exact half-way between levels 3 and 4
  const RateCase cases[] = {
      {"ordinary step", 2, 0, 5 * dt},
      {"filter step", 2, 1, 3.5 * dt},
      {"start-time evaluation", 1, 0, -1},
  };
  const V3 grad = {0.4, -0.6, 0.2};
  const float u = 0.8f, v = -0.3f;
  for (const auto& c : cases) {
    for (const bool fd : {false, true}) {
      Fixture f({{4, 4, 2, 1, {0, 0, -1}, {0.2, 0, 0}, {0, 0.25, 0}}});
      f.set_linear(f.sym, grad, 0.0);
      for (int e = 1; e <= f.g.ntot; ++e) {
        for (int l = 1; l <= 5; ++l) f.sym.phi_hist(l, e) += static_cast<float>(phi(l * dt));
        f.fvx(e) = u;
        f.fvy(e) = v;
      }
      auto a = f.args(fd, c.L, 0, c.ifilter, static_cast<float>(dt));
      fd ? WVPR_FD(a) : WVPR(a);
      int n = 0;
      for (int e = 1; e <= f.g.ntot; ++e) {
        if (f.g.indom(e) == 0) continue;
        ++n;
        const double xc = f.g.xct(1, e), yc = f.g.xct(2, e), zc = f.g.xct(3, e);
        const double lin = grad[0] * xc + grad[1] * yc + grad[2] * zc;
        const double slope = 2 * c2 * c.t_rate + c1;
        const double rate = c.t_rate < 0 ? (lin + phi(4 * dt)) / dt : slope;
        const double dr = rate - u * grad[0] - v * grad[1];
        EXPECT_NEAR(a.pterm(4, n, 4), dr, 2e-4 * std::max(1.0, std::fabs(dr)))
            << c.name << (fd ? " (differences)" : " (splines)") << " panel " << n;
        for (int d = 1; d <= 3; ++d) EXPECT_NEAR(a.pterm(d, n, 4), grad[d - 1], 2e-5) << c.name;
        EXPECT_EQ(a.pterm(5, n, 4), kUntouched);
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Numbering of the panels, mirror records, skipped sheets and the free surface.

TEST(WvprRecords, PanelsMirrorsAndSkippedSheets) {
  const std::vector<Sheet> sheets = {
      {3, 3, 2, 1, {0, 0.1, -1}, {0.3, 0, 0}, {0, 0.2, 0}},              // wet body sheet
      {3, 4, 1, 1, {0, 0.1, -2}, {0.3, 0, 0}, {0, 0.2, 0}},              // skipped sheet
      {4, 3, 2, 0, {0, 0.1, 0.5}, {0.3, 0, 0}, {0, 0.2, 0.1}},           // dry body sheet
      {3, 3, 3, 1, {-1, 0.1, 0}, {0.4, 0, 0}, {0, 0.5, 0}},              // free surface
      {4, 3, 2, 1, {0, 0.5, -1}, {0.25, 0, 0.05}, {0, 0.1, -0.15}},      // wet body sheet
  };
  const V3 gs = {0.5, -0.4, 0.9}, ga = {-0.7, 0.2, 0.6};
  for (const int isym : {0, 1}) {
    for (const bool fd : {false, true}) {
      Fixture f(sheets);
      f.set_linear(f.sym, gs, 0.01);
      f.set_linear(f.asym, ga, -0.02);
      // the free surface's level 2 differs from the pass level of the body sheets
      int k = 0;
      for (int p = 1; p <= 3; ++p) k += f.g.NP(p);
      for (int e = k + 1; e <= k + f.g.NP(4); ++e) {
        f.sym.bvp_hist_a(5, e) = 1e3f;
        f.sym.bvp_hist_b(4, e) = 0.125f;
        f.sym.bvp_hist_b(5, e) = 1e3f;
      }
      auto a = f.args(fd, 2, isym, 0, 0.1f);
      fd ? WVPR_FD(a) : WVPR(a);
      ASSERT_EQ(f.nb, 9 + 12);
      const std::string what = std::string(fd ? "differences" : "splines") + ", isym " + std::to_string(isym);
      // panel records in entry order over the wet body sheets only
      for (int n = 1; n <= f.nb; ++n) {
        for (int d = 1; d <= 3; ++d) {
          EXPECT_NEAR(f.pterm(d, n, 4), gs[d - 1], 2e-5) << what << " panel " << n;
          if (isym == 1) {
            EXPECT_NEAR(f.pterm(d, n, 5), ga[d - 1], 2e-5) << what << " panel " << n;
            const double ms = d == 2 ? -gs[d - 1] : gs[d - 1], ma = d == 2 ? ga[d - 1] : -ga[d - 1];
            EXPECT_NEAR(f.pterm(d, n + f.nb, 4), ms, 2e-5) << what << " mirror " << n;
            EXPECT_NEAR(f.pterm(d, n + f.nb, 5), ma, 2e-5) << what << " mirror " << n;
          } else {
            EXPECT_EQ(f.pterm(d, n, 5), kUntouched) << what;
            EXPECT_EQ(f.pterm(d, n + f.nb, 4), kUntouched) << what;
          }
        }
        if (isym == 1) {
          EXPECT_FLOAT_EQ(f.pterm(4, n + f.nb, 4), f.pterm(4, n, 4)) << what;
          EXPECT_FLOAT_EQ(f.pterm(4, n + f.nb, 5), -f.pterm(4, n, 5)) << what;
        }
      }
      // velocity history per sheet
      int e0 = 0;
      for (int p = 1; p <= 5; ++p) {
        for (int e = e0 + 1; e <= e0 + f.g.NP(p); ++e) {
          const bool interior = f.g.indom(e) != 0;
          const Sheet& s = sheets[p - 1];
          const bool written = interior && (s.kp == 2 ? (s.mp != 0 || fd) : (s.kp == 3 && !fd));
          for (int d = 1; d <= 3; ++d) {
            if (!written) {
              EXPECT_EQ(f.sym.POT_HISTORY(5, d, e), kUntouched) << what << " sheet " << p << " entry " << e;
              continue;
            }
            const double want = s.kp == 3 && d == 3 ? 0.125 : gs[d - 1];
            EXPECT_NEAR(f.sym.POT_HISTORY(5, d, e), want, 2e-5) << what << " sheet " << p << " entry " << e;
          }
          if (isym == 0) {
            EXPECT_EQ(f.asym.POT_HISTORY(5, 1, e), kUntouched);
          }
          for (int l : {1, 2, 3, 4}) EXPECT_EQ(f.sym.POT_HISTORY(l, 1, e), kUntouched);
        }
        e0 += f.g.NP(p);
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------
// The spline variant on a stage's team.

// On a team the entries go out in blocks of a sheet, each body block numbering its panel
// records after those of the body entries before it: the histories and records are those of
// the caller alone, bit for bit, on grids large enough to be shared, with body sheets of
// several blocks among free-surface, dry and skipped sheets.
TEST(WvprTeam, SharedEntriesGiveTheRecordsOfOneThread) {
  const std::vector<Sheet> sheets = {
      {20, 15, 2, 1, {0, 0.1, -1}, {0.3, 0, 0}, {0, 0.2, 0}},        // wet body sheet, two blocks
      {6, 5, 1, 1, {0, 0.1, -2}, {0.3, 0, 0}, {0, 0.2, 0}},          // skipped sheet
      {25, 12, 3, 1, {-1, 0.1, 0}, {0.4, 0, 0}, {0, 0.5, 0}},        // free surface
      {8, 6, 2, 0, {0, 0.1, 0.5}, {0.3, 0, 0}, {0, 0.2, 0.1}},       // dry body sheet
      {30, 9, 2, 1, {0, 0.5, -1}, {0.25, 0, 0.05}, {0, 0.1, -0.15}}, // wet body sheet, two blocks
  };
  const V3 gs = {0.5, -0.4, 0.9}, ga = {-0.7, 0.2, 0.6};
  for (const int isym : {0, 1}) {
    SCOPED_TRACE(isym);
    Fixture alone(sheets), shared(sheets);
    ASSERT_GE(alone.g.ntot, 1024);
    for (Fixture* f : {&alone, &shared}) {
      f->set_linear(f->sym, gs, 0.01);
      f->set_linear(f->asym, ga, -0.02);
      // values that differ from entry to entry, so that a record in the wrong place shows
      for (int e = 1; e <= f->g.ntot; ++e) {
        f->sym.bvp_hist_a(5, e) += 1e-3f * static_cast<float>(e % 17);
        f->asym.bvp_hist_b(5, e) -= 1e-3f * static_cast<float>(e % 13);
        f->fvx(e) = 0.01f * static_cast<float>(e % 7);
      }
    }
    auto a1 = alone.args(false, 2, isym, 0, 0.1f);
    WVPR(a1);
    auto a4 = shared.args(false, 2, isym, 0, 0.1f);
    team::run_stage(4, [&] { WVPR(a4); });
    auto same = [](const auto& x, const auto& y) {
      return x.size() == y.size() && std::equal(x.begin(), x.end(), y.begin(), [](float p, float q) {
               return std::bit_cast<std::uint32_t>(p) == std::bit_cast<std::uint32_t>(q);
             });
    };
    EXPECT_TRUE(same(alone.pterm, shared.pterm));
    EXPECT_TRUE(same(alone.sym.POT_HISTORY, shared.sym.POT_HISTORY));
    EXPECT_TRUE(same(alone.asym.POT_HISTORY, shared.asym.POT_HISTORY));
    // the records were written: the last wet panel holds its velocity
    EXPECT_NE(shared.pterm(1, alone.nb, 4), kUntouched);
  }
}

// ---------------------------------------------------------------------------------------------
// Sheets too small for the one-sided differences.

struct SmallSheetCase {
  std::vector<Sheet> sheets;
  const char* named;  // nullptr: accepted
};

class WvprFdCheck : public InScratchDir {};

TEST_F(WvprFdCheck, RefusesBodySheetsWithFewerThanThreePanelsInADirection) {
  const V3 o = {0, 0, -1}, a = {0.2, 0, 0}, b = {0, 0.2, 0};
  const SmallSheetCase cases[] = {
      {{{3, 3, 2, 1, o, a, b}}, nullptr},
      {{{5, 5, 2, 1, o, a, b}, {2, 5, 2, 1, o, a, b}}, "Body sheet 2 has 2 x 5 panels"},
      {{{5, 2, 2, 1, o, a, b}}, "Body sheet 1 has 5 x 2 panels"},
      {{{5, 5, 2, 1, o, a, b}, {4, 1, 2, 0, o, a, b}}, "Body sheet 2 has 4 x 1 panels"},  // dry sheets too
      {{{5, 5, 2, 1, o, a, b}, {1, 1, 3, 1, o, a, b}, {2, 2, 1, 1, o, a, b}}, nullptr},   // other sheets
  };
  int i = 0;
  for (const auto& c : cases) {
    const pm::Grid g = make_grid(c.sheets, false);
    const std::string listing = "wvpr_check_" + std::to_string(++i) + ".txt";
    const int status = run_with_listing(listing, [&] { check_fd_sheets(sheet_tables(g)); });
    if (c.named == nullptr) {
      EXPECT_EQ(status, -1) << i;
      continue;
    }
    EXPECT_EQ(status, 0) << i;
    const std::string text = slurp(listing);
    EXPECT_NE(text.find("ERROR: Panel model not suited to the finite-difference velocities."), std::string::npos);
    EXPECT_NE(text.find(c.named), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace kelvo::solver::test
