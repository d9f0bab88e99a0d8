// SETFSC: the compressed rows of M1, M2, M3 against the dense reference, the rows of every kind,
// the transom-edge geometry, the partner rows of adjoining sheets, the factorisations and their
// solves, and the stops.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "platform/stop.hpp"
#include "solver/flow/tests/test_setfsc_fixture.hpp"
#include "solver/flow/tests/test_setfsc_models.hpp"

namespace kelvo::solver::test {
namespace {

// Compares pattern and values of the built matrices with the reference, row by row.
void expect_matches_reference(const DenseReference& d) {
  const FsMatrices& m = fs_matrices.m;
  ASSERT_EQ(m.nfstot, d.n);
  int nnz = 0;
  for (int r = 1; r <= d.n; ++r) {
    SCOPED_TRACE("row " + std::to_string(r));
    std::vector<int> cols;
    for (int c = 1; c <= d.n; ++c)
      if (d.set[d.at(r, c)]) cols.push_back(c);
    nnz += static_cast<int>(cols.size());
    const BuiltRow b = built_row(m, r);
    ASSERT_EQ(b.cols, cols);
    for (std::size_t e = 0; e < cols.size(); ++e) {
      const std::size_t k = d.at(r, cols[e]);
      const double tol = 1e-6 * d.scale[k];
      for (int mk = 0; mk < 3; ++mk)
        EXPECT_NEAR(b.v[mk][e], d.a[mk][k], tol) << "M" << mk + 1 << " column " << cols[e];
    }
  }
  // Row starts count from 1, so the start after the last row is one more than the number of
  // entries.
  EXPECT_EQ(m.fs_nnz, nnz);
  EXPECT_EQ(m.fs_ia(d.n + 1), nnz + 1);
  EXPECT_EQ(arrays.fs_entry_count, nnz);
}

TEST_F(SetfscTest, PatternAndValuesMatchTheDenseReference) {
  struct Case {
    const char* what;
    pf::Model model;
    SetfscArgs a;
    bool connectivity = false;
  };
  // Takes the arguments by value and hands back the edited copy, so a case can change single
  // switches inside the table without touching another case.
  auto with = [](SetfscArgs a, auto f) {
    f(a);
    return a;
  };
  const Case cases[] = {
      {"4 x 3 sheet, ISCHEME 1", model_of({skewed_fs_sheet()}), args(1)},
      {"4 x 3 sheet, ISCHEME 2", model_of({skewed_fs_sheet()}), args(2)},
      {"transom, calm water without components", transom_model(), args(1, 1.0f)},
      {"transom, calm wave object with components", transom_model(), with(args(1, 1.0f), [](auto& a) { a.NOMEGA = 3; })},
      {"transom, waves of a wave model", transom_model(), with(args(1, 1.0f), [](auto& a) {
         a.iwave_calm = false;
         a.iwave_present = true;
       })},
      {"transom, wave model without waves", transom_model(), with(args(3, 1.0f), [](auto& a) { a.iwave_calm = false; })},
      {"transom records at speed 0.1", transom_model(), args(1, 0.1f)},
      {"transom records with ITRANSOM 0", transom_model(), with(args(1, 1.0f), [](auto& a) { a.ITRANSOM = 0; })},
      {"two sheets, INFBND 1", two_sheet_model(), args(1), true},
      {"two sheets, INFBND 0", two_sheet_model(), with(args(1), [](auto& a) { a.INFBND = 0; }), true},
      {"two sheets, INFBND 0, UMFPACK", two_sheet_model(), with(args(1), [](auto& a) {
         a.INFBND = 0;
         a.library = sparse::Library::umfpack;
       }),
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The reference gets nothing but the arguments and takes the model from the loaded state, so
    // load has to come before both run and dense_reference.
    load(c.model, varied_flow, c.connectivity);
    const auto out = run(c.a);
    ASSERT_FALSE(out.stopped) << out.text;
    EXPECT_EQ(out.text, "");
    const DenseReference d = dense_reference(c.a);
    expect_matches_reference(d);
    // the transom arrays: written for the transom rows only
    for (int q = 1; q <= grid.ntot; ++q) {
      // The reference keys its transom rows by coefficient number over the whole grid, hull
      // included, not by free-surface row. A coefficient that is absent there must still have the
      // sentinel kUnset, which shows a stray write.
      const auto t = d.transom.find(q);
      if (t == d.transom.end()) {
        EXPECT_EQ(arrays.transom_wt(q), kUnset) << q;
        EXPECT_EQ(arrays.transom_dzdy(q), kUnset) << q;
        continue;
      }
      const DenseReference::Transom& r = t->second;
      EXPECT_NEAR(arrays.transom_wt(q), r.wt, 1e-5 * (1 + std::fabs(r.wt))) << q;
      EXPECT_NEAR(arrays.transom_x(q), r.x, 1e-5) << q;
      EXPECT_NEAR(arrays.transom_y(q), r.y, 1e-6) << q;
      EXPECT_NEAR(arrays.transom_z(q), r.z, 1e-5) << q;
      EXPECT_NEAR(arrays.transom_dzdx(q), r.dzdx, 1e-5 * (1 + std::fabs(r.dzdx))) << q;
      EXPECT_NEAR(arrays.transom_dzdy(q), r.dzdy, 1e-5 * (1 + std::fabs(r.dzdy))) << q;
    }
    std::ifstream log("debug.log");
    std::string line;
    std::getline(log, line);
    EXPECT_EQ(line, " Setting up free surface equations ...");
  }
}

// Checks the structure the solvers work on, for three models: columns strictly ascending, which
// the sort test and the search for equal neighbours give together, and a diagonal entry in each
// row.
TEST_F(SetfscTest, EveryRowHoldsItsDiagonalInAscendingColumns) {
  const pf::Model models[] = {model_of({skewed_fs_sheet()}), transom_model(), two_sheet_model()};
  for (const pf::Model& mo : models) {
    load(mo);
    ASSERT_FALSE(run(args(1, 2.0f)).stopped);
    const FsMatrices& m = fs_matrices.m;
    EXPECT_EQ(m.fs_ia(1), 1);
    for (int r = 1; r <= m.nfstot; ++r) {
      SCOPED_TRACE("row " + std::to_string(r));
      const BuiltRow b = built_row(m, r);
      ASSERT_FALSE(b.cols.empty());
      EXPECT_TRUE(std::is_sorted(b.cols.begin(), b.cols.end()));
      EXPECT_EQ(std::adjacent_find(b.cols.begin(), b.cols.end()), b.cols.end());
      const auto diag = std::find(b.cols.begin(), b.cols.end(), r);
      ASSERT_NE(diag, b.cols.end());
      const double d3 = b.v[2][diag - b.cols.begin()];
      // The diagonal of M3 tells the kind of row: -1 on the border ring, 36 = 6 * 6 at an interior
      // panel and 24 = 6 * 4 at a transom edge.
      EXPECT_TRUE(d3 == -1.0 || d3 == 36.0 || d3 == 24.0) << d3;
      EXPECT_LE(b.cols.size(), 9u);
    }
  }
}

// The body-flow velocity is set equal to the free-surface velocity, so their difference is 0 and
// the convective terms vanish from M1 and M2. What is left is the plain spline value, (1, 6, 1) in
// u times (1, 6, 1) in v. The equality is exact because nothing is added to the weights.
TEST_F(SetfscTest, WithoutRelativeFlowTheInteriorRowsOfAllThreeMatricesAgree) {
  load(model_of({skewed_fs_sheet()}), [](int q, float& fvx, float& fvy, float& bf_vx, float& bf_vy) {
    fvx = bf_vx = 0.3f + 0.01f * static_cast<float>(q);
    fvy = bf_vy = -0.2f;
  });
  ASSERT_FALSE(run(args(1)).stopped);
  const FsMatrices& m = fs_matrices.m;
  int interior = 0;
  for (int r = 1; r <= m.nfstot; ++r) {
    const BuiltRow b = built_row(m, r);
    // A full stencil of nine columns marks an interior row; ring rows have two. The 6 x 5
    // coefficients less their ring leave the 4 x 3 counted at the end.
    if (b.cols.size() != 9) continue;
    ++interior;
    EXPECT_EQ(b.v[0], b.v[2]) << r;
    EXPECT_EQ(b.v[1], b.v[2]) << r;
    const std::vector<double> spline = {1, 6, 1, 6, 36, 6, 1, 6, 1};
    EXPECT_EQ(b.v[2], spline) << r;
  }
  EXPECT_EQ(interior, 4 * 3);
}

// M1 carries the convection over tau time steps and M2 over half of that; M3 has none. ISCHEME 1
// takes the full step, and 0, 2 and 3 take half of it. The test recovers tau from single entries,
// so both components of the flow at the chosen coefficient must differ from 0, as they are
// divisors.
TEST_F(SetfscTest, SchemeGivesTheTimeStepOfTheFullAndHalfStepMatrices) {
  struct Case {
    int ischeme;
    double tau;  // in units of TSTEP
  };
  const Case cases[] = {{1, 1.0}, {2, 0.5}, {0, 0.5}, {3, 0.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE("ISCHEME " + std::to_string(c.ischeme));
    load(model_of({skewed_fs_sheet()}));
    const SetfscArgs a = args(c.ischeme);
    ASSERT_FALSE(run(a).stopped);
    // interior coefficient (3, 2), row 9: the entry at (u + 1, v) is 6 + 24 I with I = -tau Wu
    const int q = 9, n = 9;
    double wu = 0, wv = 0;
    flow_along(q, wu, wv);
    // The neighbour at u + 1 has value weight 1 * 6 = 6, u derivative 4 * 6 = 24 and v derivative
    // 0, so it isolates Wu. For ISCHEME 1, M1 holds 6 - 24 Wu TSTEP and M2 holds 6 - 12 Wu TSTEP.
    // The neighbour at v + 1 isolates Wv in the same way.
    const double m1 = entry(fs_matrices.m, 1, n, n + 1), m2 = entry(fs_matrices.m, 2, n, n + 1);
    const double m3 = entry(fs_matrices.m, 3, n, n + 1);
    EXPECT_EQ(m3, 6.0);
    EXPECT_NEAR((m3 - m1) / (24 * wu * a.TSTEP), c.tau, 1e-5);
    EXPECT_NEAR((m3 - m2) / (24 * wu * a.TSTEP), c.tau / 2, 1e-5);
    // and the entry at (u, v + 1): 6 + 24 J
    const double v1 = entry(fs_matrices.m, 1, n, n + 6);
    EXPECT_NEAR((6.0 - v1) / (24 * wv * a.TSTEP), c.tau, 1e-4);
  }
}

// A ring coefficient has no panel of its own; its row ties it to the neighbour further in, -1 on
// the diagonal and +1 there, alike in the three matrices. Corners go along u, so (1, 1) links row
// 1 to 2 and not to 7, while the edge point (3, 1) links row 3 to 9.
TEST_F(SetfscTest, RingRowsLinkToTheInnerNeighbourAndCornersAlongU) {
  load(model_of({skewed_fs_sheet()}));  // nu = 6, nv = 5
  ASSERT_FALSE(run(args(1)).stopped);
  struct Case {
    const char* what;
    int i, j, to;  // to: column offset of the +1
  };
  const Case cases[] = {
      {"corner (1, 1)", 1, 1, +1},   {"corner (nu, 1)", 6, 1, -1},  {"corner (1, nv)", 1, 5, +1},
      {"corner (nu, nv)", 6, 5, -1}, {"edge i = 1", 1, 3, +1},      {"edge i = nu", 6, 2, -1},
      {"edge j = 1", 3, 1, +6},      {"edge j = nv", 4, 5, -6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int n = (c.j - 1) * 6 + c.i;
    const BuiltRow b = built_row(fs_matrices.m, n);
    // Columns are stored ascending, so a link to a lower row puts the +1 before the diagonal.
    const std::vector<int> cols = c.to > 0 ? std::vector<int>{n, n + c.to} : std::vector<int>{n + c.to, n};
    ASSERT_EQ(b.cols, cols);
    for (int k = 1; k <= 3; ++k) {
      EXPECT_EQ(entry(fs_matrices.m, k, n, n), -1.0);
      EXPECT_EQ(entry(fs_matrices.m, k, n, n + c.to), 1.0);
    }
  }
}

TEST_F(SetfscTest, TransomRowsHoldTheEdgeValueWithWavesAndTheConvectionWithout) {
  struct Case {
    const char* what;
    bool calm, present;
    int nomega;
    bool waves;
  };
  // The source of the switch depends on the kind of water: in calm water the number of components
  // decides, in a wave model the presence of waves does. The last case has components but no waves
  // and must still give the convection row.
  const Case cases[] = {
      {"calm, no components", true, false, 0, false},
      {"calm, components of the input", true, false, 2, true},
      {"wave model with waves", false, true, 0, true},
      {"wave model with waves and components", false, true, 4, true},
      {"wave model without waves", false, false, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    load(transom_model());
    SetfscArgs a = args(1, 1.5f);
    a.iwave_calm = c.calm;
    a.iwave_present = c.present;
    a.NOMEGA = c.nomega;
    ASSERT_FALSE(run(a).stopped);
    // coefficient 52 = (3, 1) of the free-surface sheet (nu = 6), row 3, edge 4 (v + 1/2)
    const int n = 3, nu = 6;
    const BuiltRow b = built_row(fs_matrices.m, n);
    const std::vector<int> cols = {n - 1, n, n + 1, n - 1 + nu, n + nu, n + 1 + nu};
    ASSERT_EQ(b.cols, cols);
    // Weights at the middle of the edge v + 1/2: (1, 6, 1) across u times (4, 4) for the two lines
    // that meet there. They add up to 64, like the interior weights 8 * 8, so the rows share one
    // scale.
    const double value[6] = {4, 24, 4, 4, 24, 4};
    double wu = 0, wv = 0;
    // The flow is that of panel 58 = 52 + 6, beyond the edge, and not that of the transom
    // coefficient, which lies on the ring.
    flow_along(52 + nu, wu, wv);  // the neighbour across the edge
    // Derivatives at the same point and scale: (-4, 0, 4) * 4 along u, and (1, 6, 1) times (-8, 8)
    // along v.
    const double du[6] = {-16, 0, 16, -16, 0, 16};
    const double dv[6] = {-8, -48, -8, 8, 48, 8};
    for (int e = 0; e < 6; ++e) {
      EXPECT_EQ(b.v[2][e], value[e]);
      // M1 and M2 agree in both variants, so no time step enters a transom row.
      EXPECT_EQ(b.v[0][e], b.v[1][e]);
      if (c.waves) {
        EXPECT_EQ(b.v[0][e], value[e]);
      } else {
        const double conv = wu * du[e] + wv * dv[e];
        EXPECT_NEAR(b.v[0][e], conv, 1e-5 * (1 + std::fabs(conv))) << e;
      }
    }
  }
}

// The records stay in the model here, but the speed or the switch turns them off. ITRANSOM has to
// be 1: the value 2 counts as off, just like 0. Each coefficient then falls back to the ring row
// of its place, and its transom arrays are left alone.
TEST_F(SetfscTest, TransomRecordsWithoutSpeedOrSwitchGiveTheRowOfTheirPlace) {
  struct Case {
    const char* what;
    float speedx;
    int itransom;
  };
  const Case cases[] = {{"speed 0.1", 0.1f, 1}, {"speed 0", 0.0f, 1}, {"ITRANSOM 0", 2.0f, 0}, {"ITRANSOM 2", 2.0f, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    load(transom_model());
    SetfscArgs a = args(1, c.speedx);
    a.ITRANSOM = c.itransom;
    ASSERT_FALSE(run(a).stopped);
    for (int n = 2; n <= 5; ++n) {  // coefficients 51..54 on the first line: edge rows towards n + nu
      // The hull sheet comes first with 49 coefficients, so free-surface row n is coefficient 49 +
      // n; row 2 for instance links to row 8.
      EXPECT_EQ(built_row(fs_matrices.m, n).cols, (std::vector<int>{n, n + 6})) << n;
      EXPECT_EQ(arrays.transom_wt(49 + n), kUnset);
      EXPECT_EQ(arrays.transom_x(49 + n), kUnset);
    }
  }
}

// Where both hull panels of a record are the same, there is nothing to interpolate between: the
// weight is 1, and position and slope come from that panel alone. The slope dz/dx of a plane with
// normal n is -nx / nz, so the panel must not be vertical.
TEST_F(SetfscTest, TransomPointOfOneHullPanelTwiceTakesThatPanel) {
  load(transom_model());
  ASSERT_FALSE(run(args(1, 1.0f)).stopped);
  // coefficient 54 names hull panel 16 twice with the same edge 3
  const int q = 54;
  EXPECT_EQ(arrays.transom_wt(q), 1.0f);
  EXPECT_FLOAT_EQ(arrays.transom_x(q), static_cast<float>(edge_mid(3, 1, 16)));
  EXPECT_FLOAT_EQ(arrays.transom_z(q), static_cast<float>(edge_mid(3, 3, 16)));
  EXPECT_FLOAT_EQ(arrays.transom_dzdx(q), -grid.nvec(1, 16) / grid.nvec(3, 16));
  // The lateral position comes from the free-surface panel across the edge, 54 + 6 = 60, whereas x
  // and z come from the hull.
  EXPECT_FLOAT_EQ(arrays.transom_y(q), static_cast<float>(edge_mid(4, 2, q + 6)));
}

TEST_F(SetfscTest, EdgeRowsTakeThePartnerRowOfTheAdjoiningSheetOnlyWithInfbndZero) {
  // The rows along the shared edge: sheet 1 line j = 4 (rows 16..19 for i = 2..4 is 15 + i)
  // meets the panels of sheet 2 on its line 2 (rows 25 + i), and sheet 2 line 1 (rows 20 + i)
  // meets the panels of sheet 1 on line 3 (rows 10 + i).
  struct Case {
    int infbnd;
    bool partner;
  };
  for (const Case c : {Case{1, false}, Case{0, true}, Case{2, false}}) {
    SCOPED_TRACE("INFBND " + std::to_string(c.infbnd));
    load(two_sheet_model(), varied_flow, true);
    SetfscArgs a = args(1);
    a.INFBND = c.infbnd;
    ASSERT_FALSE(run(a).stopped);
    for (int i = 2; i <= 4; ++i) {
      // For i = 2 the row 17 links to 12 on its own sheet, or to 27 on the other with INFBND 0;
      // row 22 links to 27, or to 12. The value 2 for INFBND behaves like 1.
      const int r1 = 15 + i, r2 = 20 + i;
      const int t1 = c.partner ? 25 + i : r1 - 5, t2 = c.partner ? 10 + i : r2 + 5;
      EXPECT_EQ(entry(fs_matrices.m, 1, r1, t1), 1.0) << r1;
      EXPECT_EQ(entry(fs_matrices.m, 3, r2, t2), 1.0) << r2;
      EXPECT_EQ(entry(fs_matrices.m, 2, r2, r2), -1.0) << r2;
      EXPECT_EQ(built_row(fs_matrices.m, r1).cols.size(), 2u);
    }
    // corners and the far edges have no partner
    EXPECT_EQ(built_row(fs_matrices.m, 16).cols, (std::vector<int>{16, 17}));
    EXPECT_EQ(built_row(fs_matrices.m, 1).cols, (std::vector<int>{1, 2}));
    EXPECT_EQ(built_row(fs_matrices.m, 3).cols, (std::vector<int>{3, 8}));
  }
}

// Builds b = A x from the stored rows with a known x, solves in place and compares with x. Handle
// h belongs to matrix Mh, so a handle factorised from another matrix would fail here. The models
// cover sheets with and without transom rows and more than one sheet, each with both libraries.
TEST_F(SetfscTest, EachHandleSolvesItsMatrixToTheProduct) {
  for (const auto lib : {sparse::Library::klu, sparse::Library::umfpack}) {
    for (const pf::Model& mo : {model_of({skewed_fs_sheet()}), transom_model(), two_sheet_model()}) {
      load(mo);
      SetfscArgs a = args(1, 1.0f);
      a.library = lib;
      ASSERT_FALSE(run(a).stopped);
      const FsMatrices& m = fs_matrices.m;
      const FArray<double, 1>* vals[3] = {&m.fs_val1, &m.fs_val2, &m.fs_val3};
      for (int h = 1; h <= 3; ++h) {
        SCOPED_TRACE("handle H" + std::to_string(h));
        std::vector<double> x(m.nfstot), b(m.nfstot, 0.0);
        for (int r = 0; r < m.nfstot; ++r) x[r] = std::cos(0.7 * r) + 0.1 * r;
        // The row starts and columns count from 1 while x and b are plain vectors from 0, hence
        // the shifts.
        for (int r = 1; r <= m.nfstot; ++r)
          for (int e = m.fs_ia(r); e < m.fs_ia(r + 1); ++e) b[r - 1] += (*vals[h - 1])(e) * x[m.fs_ja(e) - 1];
        ASSERT_EQ(fs_dss_solve(h, b), 0);
        double err = 0;
        for (int r = 0; r < m.nfstot; ++r) err = std::max(err, std::fabs(b[r] - x[r]));
        EXPECT_LT(err, 1e-12);
      }
    }
  }
}

// The order is a nested dissection: a sheet is split by a line across its longer direction, and
// that separating line is eliminated after the parts on its two sides. The test checks the order
// itself on small models, then what it saves on a large one.
TEST_F(SetfscTest, EliminationOrderDissectsEverySheetAndLeavesLessFillThanTheLibrarysOwn) {
  struct Case {
    const char* what;
    pf::Model model;
    std::vector<int> last;  // the rows (from 1) of the last separator: the middle line of the last sheet
  };
  const Case cases[] = {
      {"4 x 3 panels: 6 x 5 coefficients, split across u at line 3", model_of({skewed_fs_sheet()}), {3, 9, 15, 21, 27}},
      // hull sheet first, then 9 x 13 coefficients: split across v at line 7
      {"transom model", wake_model(9, 13, 1), {55, 56, 57, 58, 59, 60, 61, 62, 63}},
      {"two free-surface sheets", two_sheet_model(), {}},
      {"three wake sheets", wake_model(7, 20, 3), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    load(c.model, wake_flow);
    int nfstot = 0;
    for (int s = 1; s <= grid.npatch; ++s)
      if (grid.KP(s) == 3) nfstot += grid.NP1(s) * grid.NP2(s);
    // The order is derived from the loaded grid alone, before any matrix is built. It counts rows
    // from 0 and numbers the free-surface sheets only, so a hull sheet in front does not shift it.
    const std::vector<int> order = fs_elimination_order();
    ASSERT_EQ(static_cast<int>(order.size()), nfstot);
    std::vector<int> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    for (int k = 0; k < nfstot; ++k) ASSERT_EQ(sorted[k], k);  // every row once
    if (!c.last.empty()) {
      std::vector<int> tail(order.end() - static_cast<long>(c.last.size()), order.end());
      for (int& r : tail) ++r;
      EXPECT_EQ(tail, c.last);
    }
  }
  // the wake of the benchmark: KLU's factors in the order against those of its own ordering
  // of the same matrices (a tenth less)
  load(wake_model(100, 200, 1), wake_flow);
  SetfscArgs a = args(1, 1.0f);
  ASSERT_FALSE(run(a).stopped);
  const FsMatrices& m = fs_matrices.m;
  // The ordered factor of M1 is measured first; the same pattern is then analysed and the same
  // values factorised without that order. Both sizes come from KLU, the library the default
  // arguments select.
  const std::size_t ordered = fs_matrices.FS_DSS_HANDLES.H[0].stats().factor_bytes;
  std::shared_ptr<sparse::RowPattern> own;
  ASSERT_EQ(sparse::RowPattern::analyse(sparse::Library::klu, m.nfstot,
                                        {m.fs_ia.data(), static_cast<std::size_t>(m.nfstot) + 1},
                                        {m.fs_ja.data(), static_cast<std::size_t>(m.fs_nnz)}, 1, own),
            0);
  sparse::SparseLu lu;
  ASSERT_EQ(lu.factor(own, {m.fs_val1.data(), static_cast<std::size_t>(m.fs_nnz)}), 0);
  // The bound asks for a saving of 5 percent, less than is expected, so that small shifts in the
  // pivoting do not fail the test.
  EXPECT_LT(static_cast<double>(ordered), 0.95 * static_cast<double>(lu.stats().factor_bytes));
  // and KLU's peak while it factorised stays near the factors it keeps
  for (const auto& h : fs_matrices.FS_DSS_HANDLES.H)
    EXPECT_LT(static_cast<double>(h.stats().peak_bytes), 1.6 * static_cast<double>(h.stats().factor_bytes));
}

// Accuracy on a long grid is a matter of its own: the small models of
// EachHandleSolvesItsMatrixToTheProduct have chains too short to show the growth. The 98 transom
// rows are the first line of 100 less its two corners. Only M1 is solved, and the bound is 1e-10
// against 1e-12 there because of the size.
TEST_F(SetfscTest, LongWakeBehindATransomSolvesToTheProductWithEitherLibrary) {
  // 100 x 200 coefficients with 98 transom rows: pivots chosen by a threshold alone grow along
  // the chains of edge and transom rows until the solution is lost
  for (const auto lib : {sparse::Library::klu, sparse::Library::umfpack}) {
    load(wake_model(100, 200, 1), wake_flow);
    SetfscArgs a = args(1, 1.0f);
    a.library = lib;
    ASSERT_FALSE(run(a).stopped);
    const FsMatrices& m = fs_matrices.m;
    ASSERT_EQ(m.nfstot, 20000);
    std::vector<double> x(m.nfstot), b(m.nfstot, 0.0);
    for (int r = 0; r < m.nfstot; ++r) x[r] = std::sin(0.01 * r) + 1.0;
    for (int r = 1; r <= m.nfstot; ++r)
      for (int e = m.fs_ia(r); e < m.fs_ia(r + 1); ++e) b[r - 1] += m.fs_val1(e) * x[m.fs_ja(e) - 1];
    ASSERT_EQ(fs_dss_solve(1, b), 0);
    double err = 0;
    for (int r = 0; r < m.nfstot; ++r) err = std::max(err, std::fabs(b[r] - x[r]));
    EXPECT_LT(err, 1e-10) << (lib == sparse::Library::klu ? "KLU" : "UMFPACK");
  }
}

TEST_F(SetfscTest, SingularMatrixStopsWithTheSolversCode) {
  // at speed, without waves and with no relative flow, the transom rows of M1 and M2 vanish
  auto still = [](int, float& fvx, float& fvy, float& bf_vx, float& bf_vy) { fvx = fvy = bf_vx = bf_vy = 0.0f; };
  for (const auto lib : {sparse::Library::klu, sparse::Library::umfpack}) {
    load(transom_model(), still);
    SetfscArgs a = args(1, 1.0f);
    a.library = lib;
    const auto out = run(a);
    EXPECT_TRUE(out.stopped);
    EXPECT_EQ(out.status, 0);
    // the code, then the solver whose status it is: with the default library this small free
    // surface goes to the band LU
    EXPECT_EQ(out.text, std::string(" MKL_DSS Solver returned error code            1\n Error code 1 is that of ") +
                            (lib == sparse::Library::klu ? "LAPACK band LU" : "SuiteSparse UMFPACK") +
                            ", the sparse solver of this build\n");
    // M3 keeps its edge values and is not singular by this, but its handle must be left without
    // factors as well: after the stop no handle may look usable.
    EXPECT_FALSE(fs_matrices.FS_DSS_HANDLES.H[0].factored());
    EXPECT_FALSE(fs_matrices.FS_DSS_HANDLES.H[2].factored());
  }
  // and the run ends with a failure status
  load(transom_model(), still);
  // SETFSC is called directly here and not through run, so the test has to open the log on unit
  // 123 itself; without it the stop could come from the log and not from the singular matrix.
  fio::OpenSpec spec;
  spec.file = "debug.log";
  spec.status = "REPLACE";
  ASSERT_EQ(fio::OPEN(123, spec), 0);
  EXPECT_EQ(run_to_exit_status([] { SETFSC(args(1, 1.0f)); }), 1);
}

TEST_F(SetfscTest, UnusableTransomRecordsStopNamingTheCoefficient) {
  struct Case {
    const char* what;
    std::array<int, 7> record;
    std::string why;
  };
  // In a record the first number is the coefficient, the third the edge and the fourth and fifth
  // the hull panels. Edges 1 and 3 look towards u + 1 and u - 1, edges 4 and 2 towards v + 1 and v
  // - 1. Coefficient 51 is row 2, so edge 3 leads to the corner row 1, which is no panel. Hull
  // numbers 1 and 49 are opposite corners of the 7 x 7 coefficients and lie on the ring, where nz
  // is 0.
  const Case cases[] = {
      {"edge 2 on the first line", {52, 1, 2, 9, 10, 1, 1}, "the neighbour across edge 2 is not a panel"},
      {"edge 3 next to the ring", {51, 1, 3, 9, 10, 1, 1}, "the neighbour across edge 3 is not a panel"},
      {"edge 1 at the end of the line", {55, 1, 1, 9, 10, 1, 1}, "the neighbour across edge 1 is not a panel"},
      {"edge 4 towards the far ring", {49 + 3 * 6 + 3, 1, 4, 9, 10, 1, 1}, "the neighbour across edge 4 is not a panel"},
      {"corner with edge 4", {50, 1, 4, 9, 10, 1, 1}, "the neighbour across edge 4 is not a panel"},
      {"hull ring coefficient", {52, 1, 4, 1, 10, 1, 1}, "hull panel 1 has nz = 0"},
      {"second hull coefficient on the ring", {52, 1, 4, 10, 49, 1, 1}, "hull panel 49 has nz = 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    load(transom_model({c.record}));
    const auto out = run(args(1, 1.0f));
    EXPECT_TRUE(out.stopped);
    EXPECT_NE(out.text.find("ERROR: Error detected in SETFSC"), std::string::npos) << out.text;
    // The blank after the number keeps a longer number that begins with the same digits from
    // matching.
    EXPECT_NE(out.text.find("coefficient " + std::to_string(c.record[0]) + " "), std::string::npos) << out.text;
    EXPECT_NE(out.text.find(c.why), std::string::npos) << out.text;
    EXPECT_FALSE(fs_matrices.FS_DSS_HANDLES.H[0].factored());
  }
  // a vertical hull panel (nz = 0) named by a record
  pf::Model m = transom_model({{52, 1, 4, 9, 10, 1, 1}});
  // The replacement hull is spanned by x and z, so its normal points along y and the slope -nx /
  // nz does not exist, even at panel 9 inside the ring.
  m.patches[0] = pf::plane(5, 5, 2, 1, {-0.6, 0, -0.3}, {0.1, 0, 0}, {0, 0, 0.06});
  load(m);
  const auto out = run(args(1, 1.0f));
  EXPECT_TRUE(out.stopped);
  EXPECT_NE(out.text.find("hull panel 9 has nz = 0"), std::string::npos) << out.text;
}

TEST_F(SetfscTest, FailedAllocationAndUnwritableDebugLogStop) {
  load(model_of({skewed_fs_sheet()}));
  // The limit stands in for a lack of memory: 9 * 30 * 8 = 2160 bytes are asked for, more than the
  // 1000 allowed, and the stop follows without the machine running short.
  fs_matrices.max_array_bytes = 1000;  // the 9 x 30 values of one matrix take 2160 bytes
  auto out = run(args(1));
  EXPECT_TRUE(out.stopped);
  EXPECT_EQ(out.status, 0);
  EXPECT_EQ(out.text, "\n ERROR: Detected in setfsc:\n Can't Allocate required memory\n\n");

  load(model_of({skewed_fs_sheet()}));
  out = run(args(1), false);
  EXPECT_TRUE(out.stopped);
  EXPECT_EQ(out.text, " ERROR: Not able to write into debug.log.\n");
}

TEST_F(SetfscTest, ReleaseFreesTheHandlesAndTheMatrices) {
  load(transom_model());
  ASSERT_FALSE(run(args(1, 1.0f)).stopped);
  // The vector is sized before the release, because the matrices are emptied by it and the later
  // solves still need a right-hand side of the old length.
  std::vector<double> x(fs_matrices.m.nfstot, 1.0);
  // Handles are numbered 1 to 3, so 0 and 4 are the nearest numbers outside. They are tried while
  // the factors exist, which shows that the number itself is refused.
  EXPECT_EQ(fs_dss_solve(0, x), sparse::kInvalid);
  EXPECT_EQ(fs_dss_solve(4, x), sparse::kInvalid);
  const auto out = listing_capture::run([](int lis) { FS_DSS_RELEASE(lis); });
  EXPECT_FALSE(out.stopped);
  EXPECT_EQ(out.text, "");
  for (int h = 1; h <= 3; ++h) {
    EXPECT_FALSE(fs_matrices.FS_DSS_HANDLES.H[h - 1].factored());
    // A solve after the release has to return an error code; which one is left open.
    EXPECT_NE(fs_dss_solve(h, x), 0);
  }
  EXPECT_EQ(fs_matrices.m.fs_nnz, 0);
  EXPECT_EQ(fs_matrices.m.fs_val1.size(), 0u);
  EXPECT_FALSE(fs_matrices.FS_DSS_HANDLES.pattern);
  // the message of a failed call of the solver
  const auto err = listing_capture::run([](int lis) { fs_dss_error(lis, -2); });
  EXPECT_TRUE(err.stopped);
  EXPECT_EQ(err.text,
            " MKL_DSS Solver returned error code           -2\n"
            " Error code -2 is that of SuiteSparse KLU, the sparse solver of this build\n");
}

}  // namespace
}  // namespace kelvo::solver::test
