// SETFSC_FD: the band matrices against double-precision references built from the rules of the
// finite-difference free surface, the differences of a linear field on a curved grid, the
// trace lines by forward speed, the transom rows, the checks and stops, and the banded solves
// of the free-surface steps.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <iomanip>
#include <map>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "panel_model/fs_filter.hpp"
#include "solver/flow/fs_steps.hpp"
#include "solver/flow/setfsc_fd.hpp"
#include "solver/flow/tests/fs_steps_fixture.hpp"
#include "solver/flow/tests/setfsc_fd_sizes.hpp"
#include "solver/flow/tests/test_setfsc_fixture.hpp"

namespace kelvo::solver::test {
namespace {

// Tests the finite-difference set-up of the free surface and the banded solves that use it. A test
// loads a model into the solver's shared module arrays, sizes the band arrays with a marker value,
// runs the set-up with debug.log open, and then reads the matrices, the log or the listing back.
// The expected values come from a second calculation in double precision: a dense matrix written
// out from the difference rules, or the sparse collocation matrix of the spline variant.
// Factorising overwrites a band matrix, so tests that need its entries build it without that step,
// and tests of the solves factorise first. Because the arrays are shared, the order load, size,
// set up, solve matters throughout.
constexpr float kUntouched = 123.5f;  // band arrays before SETFSC_FD

// A sheet of 5 x 3 panels (7 x 5 coefficients) on a hull sheet, with transom-edge records on
// interior points of its second line (coefficients 58..60), edges towards the third line.
pf::Model interior_transom_model(std::vector<std::array<int, 7>> records = {{58, 1, 4, 9, 10, 1, 3},
                                                                            {59, 1, 4, 10, 11, 2, 2},
                                                                            {60, 1, 4, 11, 17, 4, 1}}) {
  // Only the second sheet is replaced. The hull sheet keeps its 49 coefficients, so free-surface
  // row 1 is coefficient 50 and coefficient 58 is row 9, which is i = 2, j = 2 on the 7 x 5 sheet.
  // Changing the size of either sheet shifts the numbers in the records and in the expected
  // messages.
  pf::Model m = transom_model(std::move(records));
  m.patches[1] = pf::plane(5, 3, 3, 0, {0, 0, 0}, {0.2, 0.01, 0}, {0.02, 0.2, 0});
  return m;
}

// The flow itself is not zero: fv and bf_v are equal, so their difference, which is what the
// matrices use, vanishes exactly even in single precision.
void zero_flow(int, float& fvx, float& fvy, float& bf_vx, float& bf_vy) { fvx = fvy = bf_vx = bf_vy = 0.25f; }

// Dense double-precision matrix of order n, row-major.
struct Dense {
  // Indices in the call operators start at 1, as in the solver's arrays; entry (1, 1) is a[0] and
  // entry (2, 1) is a[n].
  int n = 0;
  std::vector<double> a;
  explicit Dense(int order = 0) : n(order), a(static_cast<std::size_t>(order) * order, 0.0) {}
  double& operator()(int r, int c) { return a[static_cast<std::size_t>(r - 1) * n + (c - 1)]; }
  double operator()(int r, int c) const { return a[static_cast<std::size_t>(r - 1) * n + (c - 1)]; }
};

// Unpacks general band storage with kb diagonals on each side: entry (r, c) sits in band row 2 kb
// + 1 + r - c of column c. With kb = 2 the diagonal is band row 5, entry (3, 1) is in row 7 and
// entry (1, 3) in row 3. The first kb band rows are room for the fill-in of pivoting and are not
// read. Entries outside the band come out as zero. After a factorisation the same positions hold
// factors, not the matrix.
Dense dense_of(const FArray<float, 2>& band, int kb, int n) {
  Dense d(n);
  for (int c = 1; c <= n; ++c)
    for (int r = std::max(1, c - kb); r <= std::min(n, c + kb); ++r) d(r, c) = band(2 * kb + 1 + r - c, c);
  return d;
}

// Adds the band arrays and the log unit to the sparse fixture. The helpers return the captured
// outcome instead of asserting on it, so a test can expect a stop as easily as a normal end.
class SetfscFdTest : public SetfscTest {
 protected:
  // A positive shortfall gives CMAT that many diagonals too few, which lets a test provoke the
  // band check. Refilling with the marker also wipes what an earlier set-up left, so a test can
  // tell whether a matrix was written.
  static void size_arrays(int cmat_kb_shortfall = 0) { size_fd_arrays(cmat_kb_shortfall, kUntouched); }

  // Tests that need a sparse run in between, or a band that is too narrow, call load and
  // size_arrays themselves in this same order.
  static void load_fd(const pf::Model& model, const std::function<void(int, float&, float&, float&, float&)>& flow =
                                                  varied_flow) {
    load(model, flow);
    size_arrays();
  }

  // Runs f with debug.log open on unit 123 (read-only: a log that cannot be written).
  static listing_capture::Outcome with_debug(const std::function<void(int)>& f, bool writable = true) {
    // The checks on opening and closing are EXPECT, since the fatal ASSERT forms cannot be used in
    // a function that returns a value.
    fio::OpenSpec spec;
    spec.file = "debug.log";
    spec.status = writable ? "REPLACE" : "UNKNOWN";
    spec.action = writable ? "READWRITE" : "READ";
    // The read-only case needs an existing file, so an empty one is created first. OPEN then
    // succeeds and the failure arises at the first write, which is what the test wants to see.
    if (!writable) std::ofstream("debug.log").close();
    EXPECT_EQ(fio::OPEN(kDebugUnit, spec), 0);
    // A stop inside f comes back as part of the outcome, so the CLOSE below is reached either way.
    // That frees the unit for the next run and completes the log before a test reads it.
    const auto out = listing_capture::run(f);
    EXPECT_EQ(fio::CLOSE(kDebugUnit), 0);
    return out;
  }

  // The arguments are taken by value: the listing unit is known only inside the capture, and it is
  // set on the copy, leaving the caller's arguments as they were.
  static listing_capture::Outcome run_fd(SetfscFdArgs a, bool writable = true) {
    return with_debug(
        [&](int lis) {
          a.lis = lis;
          SETFSC_FD(a);
        },
        writable);
  }

  // BMAT, BMAT2 and CMAT as built, before their factorisation.
  static listing_capture::Outcome build_unfactorised(SetfscFdArgs a) {
    // Keeps the order of the full set-up, since the matrix rows are formed from the difference
    // points and metric stored by the first step. Unlike SETFSC_FD it does not look at the speed
    // first, so BMAT and BMAT2 are built even at rest.
    return with_debug([&](int lis) {
      a.lis = lis;
      setup_finite_difference(a);
      bmat_finite_difference(a);
      cmat_splines(lis, a);
    });
  }
};

// The arguments of a set-up on the solver's module arrays.
SetfscFdArgs fd_args(float speedx, int ischeme = 1) {
  // Static because the arguments carry a pointer to it: copies of them stay usable after this
  // function has returned.
  static const SetfscFdArrays bound = setfsc_fd_arrays(arrays);
  SetfscFdArgs a;
  a.arrays = &bound;
  a.ISCHEME = ischeme;
  a.TSTEP = 0.05f;
  a.SPEEDX = speedx;
  return a;
}

// Sheet place of free-surface row P: global number, grid indices, extents.
struct Place {
  int q, i, j, nu, nv;
};
// Walks the sheets in order with a running global number q. Sheets of another kind than 3 advance
// q by their whole size but add no place, so element P - 1 of the result belongs to free-surface
// row P. With a hull sheet of 49 coefficients in front, element 0 has q = 50. Along a sheet both
// numbers run together, i fastest, so a step of 1 or nu means the same neighbour in either
// numbering.
std::vector<Place> fs_places() {
  std::vector<Place> v;
  int q = 0;
  for (int s = 1; s <= grid.npatch; ++s) {
    const int nu = grid.NP1(s), nv = grid.NP2(s);
    if (grid.KP(s) != 3) {
      q += nu * nv;
      continue;
    }
    // Continues the same q, so a further sheet, of whichever kind, starts at the right global
    // number.
    for (int j = 1; j <= nv; ++j)
      for (int i = 1; i <= nu; ++i) v.push_back({++q, i, j, nu, nv});
  }
  return v;
}

// The three-point offsets and weights at grid index l of n.
void three_point(int l, int n, int (&o)[3], double (&w)[3]) {
  // Each row of weights differentiates a quadratic exactly. For u squared taken forward from u = 0
  // the sum is -1.5 x 0 + 2 x 1 - 0.5 x 4 = 0, the true slope.
  static const int off[3][3] = {{0, 1, 2}, {-2, -1, 0}, {-1, 0, 1}};
  static const double wt[3][3] = {{-1.5, 2, -0.5}, {0.5, -2, 1.5}, {-0.5, 0, 0.5}};
  // One-sided next to the outer ring and central elsewhere, so that an interior point never uses a
  // ring point. With n = 5 the indices 2, 3 and 4 all use points 2, 3 and 4; with n = 4 the
  // forward formula at 2 would already reach the ring at 4, hence the least size of 5. Index 1 or
  // n must not be passed, as the central offsets would leave the sheet.
  const int c = l == 2 ? 0 : l == n - 1 ? 1 : 2;
  for (int k = 0; k < 3; ++k) o[k] = off[c][k], w[k] = wt[c][k];
}

// BMAT (half false) or BMAT2 (half true) from the rules, in double precision.
Dense bmat_reference(const SetfscFdArgs& a, bool half) {
  // Rows start as the identity minus tau times the derivative along the relative flow. The special
  // rows are sorted out first, in an order that matters: a transom row is exempt from the ring
  // rule, and with waves present it falls back to the identity.
  const std::vector<Place> places = fs_places();
  const int n = static_cast<int>(places.size());
  Dense d(n);
  for (int P = 1; P <= n; ++P) {
    const Place& p = places[P - 1];
    const bool ring = p.i == 1 || p.i == p.nu || p.j == 1 || p.j == p.nv;
    // The speed is compared with its sign, so a model moving at -1.0 has no transom rows although
    // its speed is well above 0.1 in size.
    const bool transom = grid.fs_edge_links(1, p.q) != 0 && a.SPEEDX > 0.1f && a.ITRANSOM == 1;
    if (!transom && ring) {
      d(P, P) = 1;
      continue;
    }
    if (transom && a.iwave_present) {
      d(P, P) = 1;
      continue;
    }
    int oa[3], oc[3];
    double wa[3], wc[3];
    // Offsets along i count single coefficients and those along j count whole lines, so the latter
    // are multiplied by nu wherever they are used.
    three_point(p.i, p.nu, oa, wa);
    three_point(p.j, p.nv, oc, wc);
    double xu = 0, xv = 0, yu = 0, yv = 0;
    for (int k = 0; k < 3; ++k) {
      xu += wa[k] * grid.xct(1, p.q + oa[k]);
      yu += wa[k] * grid.xct(2, p.q + oa[k]);
      xv += wc[k] * grid.xct(1, p.q + oc[k] * p.nu);
      yv += wc[k] * grid.xct(2, p.q + oc[k] * p.nu);
    }
    // The relative flow of a transom row is taken from the neighbour across the recorded edge,
    // while the metric and the difference points stay those of the row itself. For coefficient 59
    // with edge 4 and nu = 7 the flow comes from coefficient 66.
    int w = p.q;
    if (transom) {
      const int g = grid.fs_edge_links(2, p.q);
      // Edges 1 and 3 lead to the next and previous i, edge 2 to the previous j and edge 4 to the
      // next j.
      w = g == 1 ? p.q + 1 : g == 2 ? p.q - p.nu : g == 3 ? p.q - 1 : p.q + p.nu;
    }
    const double wx = static_cast<double>(arrays.fvx(w)) - arrays.bf_vx(w);
    const double wy = static_cast<double>(arrays.fvy(w)) - arrays.bf_vy(w);
    const double jd = xu * yv - xv * yu;
    // With TSTEP = 0.05, ISCHEME 1 gives 0.05 for BMAT and 0.025 for BMAT2; ISCHEME 2 gives 0.025
    // and 0.0125.
    const double tau = (a.ISCHEME == 1 ? a.TSTEP : a.TSTEP / 2.0) / (half ? 2 : 1);
    // By the chain rule W.grad f = gu f_u + gv f_v, with the inverse of the 2 x 2 metric worked
    // into gu and gv. A degenerate grid with jd = 0 has no such form.
    const double gu = (wx * yv - wy * xv) / jd, gv = (wy * xu - wx * yu) / jd;
    // A transom row keeps the derivative alone. Without the 1 on its diagonal it is empty when the
    // neighbour's relative flow is zero, a case the zero-pivot test relies on.
    d(P, P) = transom ? 0 : 1;
    for (int k = 0; k < 3; ++k) {
      // Both directions include the row's own point, so the terms are subtracted from what is
      // there rather than assigned. An assignment would lose the diagonal or the other direction's
      // share.
      d(P, P + oa[k]) -= tau * gu * wa[k];
      d(P, P + oc[k] * p.nu) -= tau * gv * wc[k];
    }
  }
  return d;
}

// The tolerance is absolute for small entries and relative for large ones; tol = 0 asks for
// equality. A mismatch in order ends this helper before any element is read, but not the calling
// test.
void expect_dense_near(const Dense& got, const Dense& want, double tol) {
  ASSERT_EQ(got.n, want.n);
  for (int r = 1; r <= got.n; ++r)
    for (int c = 1; c <= got.n; ++c)
      EXPECT_NEAR(got(r, c), want(r, c), tol * (1 + std::fabs(want(r, c)))) << "row " << r << " column " << c;
}

// The debug.log lines that are neither dump line ("setup", "b-element:").
std::vector<std::string> trace_lines(const std::vector<std::string>& log) {
  std::vector<std::string> v;
  // Both prefixes start with the blank that the records carry in column one; without it the dump
  // lines would not be recognised.
  for (const auto& l : log)
    if (l.rfind(" setup", 0) != 0 && l.rfind(" b-element:", 0) != 0) v.push_back(l);
  return v;
}

std::string dims_line(const std::string& label, int ld, int n) {
  std::ostringstream s;
  s << count_record(label, ld) << std::setw(12) << n;
  return s.str();
}

// The two variants must produce the same single-precision numbers, hence exact equality with the
// sparse values although the comparison runs in double. The sparse matrix is built first and read
// from the shared fs_matrices; cmat_splines then runs alone, so CMAT is still unfactorised when it
// is unpacked.
TEST_F(SetfscFdTest, CmatEqualsTheCollocationMatrixOfTheSplineVariantInBandForm) {
  struct Case {
    const char* what;
    pf::Model model;
    float speedx;
  };
  const Case cases[] = {
      {"skewed 6 x 5 sheet", model_of({skewed_fs_sheet()}), 0.0f},
      {"two sheets side by side", two_sheet_model(), 0.0f},
      {"transom records at rest", transom_model(), 0.0f},
      {"transom rows at forward speed", interior_transom_model(), 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    load(c.model, varied_flow, true);
    SetfscArgs sa = args(1, c.speedx);
    sa.INFBND = 1;
    const auto sparse_run = run(sa);
    ASSERT_FALSE(sparse_run.stopped) << sparse_run.text;
    size_arrays();
    const auto out = with_debug([&](int lis) { cmat_splines(lis, fd_args(c.speedx)); });
    ASSERT_FALSE(out.stopped) << out.text;
    const FsMatrices& m3 = fs_matrices.m;
    const int n = arrays.nfstot;
    ASSERT_EQ(m3.nfstot, n);
    const Dense got = dense_of(arrays.CMAT, arrays.kb_cmat, n);
    // The sparse matrix is stored by rows with indices from 1: row r owns the entries from
    // fs_ia(r) up to, but not including, fs_ia(r + 1). Positions that are not stored stay zero in
    // the dense copy.
    Dense want(n);
    for (int r = 1; r <= n; ++r)
      for (int e = m3.fs_ia(r); e < m3.fs_ia(r + 1); ++e) want(r, m3.fs_ja(e)) = m3.fs_val3(e);
    for (int r = 1; r <= n; ++r)
      for (int c2 = 1; c2 <= n; ++c2) {
        // dense_of reports zero out here whatever the true matrix holds, so the sparse one is
        // checked instead: a non-zero entry would mean that the band is too narrow and has dropped
        // it.
        if (std::abs(r - c2) > arrays.kb_cmat) {
          ASSERT_EQ(want(r, c2), 0.0) << "entry outside the band at " << r << ", " << c2;
          continue;
        }
        EXPECT_EQ(got(r, c2), want(r, c2)) << "row " << r << " column " << c2;
      }
    // the rows beyond the band's own (the room of the factorisation) stay zero
    for (int c2 = 1; c2 <= n; ++c2)
      for (int r = 1; r <= arrays.kb_cmat; ++r) EXPECT_EQ(arrays.CMAT(r, c2), 0.0f);
  }
}

// Each matrix is compared in full with its reference, so a stray entry in the wrong column fails
// as surely as a wrong weight. The tolerance of 1e-5 leaves room for the single precision of the
// band arrays.
TEST_F(SetfscFdTest, BandMatricesMatchTheDoublePrecisionRules) {
  struct Case {
    const char* what;
    pf::Model model;
    SetfscFdArgs a;
  };
  // Edits a copy of the arguments, so one field can be changed inside the table of cases.
  auto with = [](SetfscFdArgs a, auto f) {
    f(a);
    return a;
  };
  // The speeds fall on both sides of the transom limit: 1.0 is above it, 0.05 and 0.08 are below,
  // and -1.0 checks that the sign counts. The last three cases keep the records in the model but
  // must give ordinary rows.
  const Case cases[] = {
      {"skewed sheet, ISCHEME 1", model_of({skewed_fs_sheet()}), fd_args(0.05f, 1)},
      {"skewed sheet, ISCHEME 2", model_of({skewed_fs_sheet()}), fd_args(0.05f, 2)},
      {"transom rows, no waves", interior_transom_model(), fd_args(1.0f)},
      {"transom rows, waves", interior_transom_model(), with(fd_args(1.0f), [](auto& a) { a.iwave_present = true; })},
      {"transom records, ITRANSOM 0", interior_transom_model(), with(fd_args(1.0f), [](auto& a) { a.ITRANSOM = 0; })},
      {"transom records below speed 0.1", interior_transom_model(), fd_args(0.08f)},
      {"transom records at negative speed", interior_transom_model(), fd_args(-1.0f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    load_fd(c.model);
    const auto out = build_unfactorised(c.a);
    ASSERT_FALSE(out.stopped) << out.text;
    const int n = arrays.nfstot;
    expect_dense_near(dense_of(arrays.BMAT, arrays.kb_bmat, n), bmat_reference(c.a, false), 1e-5);
    expect_dense_near(dense_of(arrays.BMAT2, arrays.kb_bmat, n), bmat_reference(c.a, true), 1e-5);
  }
}

// Checks the rows without the dense reference. On a field linear in x and y the gradient is
// constant, and x and y are quadratic in the indices, which three-point formulas differentiate
// exactly. A row applied to the field must therefore give f - tau W.grad f up to rounding, at
// one-sided and central points alike.
TEST_F(SetfscFdTest, ThreePointDifferencesOfALinearFieldAreExactOnACurvedGrid) {
  for (const int ischeme : {1, 2}) {
    SCOPED_TRACE("ISCHEME " + std::to_string(ischeme));
    load_fd(model_of({pf::plane(6, 5, 3, 0, {0, 0, 0}, {0.2, 0, 0}, {0, 0.25, 0})}));
    // curved, unevenly spaced collocation points: x and y quadratic in the grid indices
    auto X = [](double u, double v) { return 0.2 * u + 0.015 * u * u + 0.03 * v + 0.01 * v * v; };
    auto Y = [](double u, double v) { return 0.02 * u - 0.004 * u * u + 0.25 * v + 0.02 * u * v; };
    // The points are moved after loading and before the build, since the metric is computed from
    // the coordinates found at that moment.
    for (const Place& p : fs_places()) {
      grid.xct(1, p.q) = static_cast<float>(X(p.i, p.j));
      grid.xct(2, p.q) = static_cast<float>(Y(p.i, p.j));
    }
    const SetfscFdArgs a = fd_args(0.5f, ischeme);
    const auto out = build_unfactorised(a);
    ASSERT_FALSE(out.stopped) << out.text;
    const double c0 = 0.3, c1 = -1.7, c2 = 0.9;
    // Uses the stored coordinates, not X and Y, so the field is linear in the very numbers the
    // set-up worked with and their rounding adds no error.
    auto f = [&](int q) { return c0 + c1 * grid.xct(1, q) + c2 * grid.xct(2, q); };
    const std::vector<Place> places = fs_places();
    const int n = arrays.nfstot;
    const double tau = ischeme == 1 ? a.TSTEP : a.TSTEP / 2.0;
    for (int P = 1; P <= n; ++P) {
      const Place& p = places[P - 1];
      // Ring rows are plain identity and have no metric to compare.
      if (p.i == 1 || p.i == p.nu || p.j == 1 || p.j == p.nv) continue;
      SCOPED_TRACE("row " + std::to_string(P));
      // the metric: the quadratic mapping differentiated exactly
      const double h = 1e-6;
      // In fd_metric the first index is the grid direction and the second the coordinate, so (2,
      // 1) is the change of x along j. The small central difference on the right is exact for a
      // quadratic apart from rounding.
      EXPECT_NEAR(arrays.fd_metric(1, 1, P), (X(p.i + h, p.j) - X(p.i - h, p.j)) / (2 * h), 1e-5);
      EXPECT_NEAR(arrays.fd_metric(2, 1, P), (X(p.i, p.j + h) - X(p.i, p.j - h)) / (2 * h), 1e-5);
      EXPECT_NEAR(arrays.fd_metric(1, 2, P), (Y(p.i + h, p.j) - Y(p.i - h, p.j)) / (2 * h), 1e-5);
      EXPECT_NEAR(arrays.fd_metric(2, 2, P), (Y(p.i, p.j + h) - Y(p.i, p.j - h)) / (2 * h), 1e-5);
      const double wx = static_cast<double>(arrays.fvx(p.q)) - arrays.bf_vx(p.q);
      const double wy = static_cast<double>(arrays.fvy(p.q)) - arrays.bf_vy(p.q);
      const double conv = wx * c1 + wy * c2;  // W.grad f
      for (const bool half : {false, true}) {
        const FArray<float, 2>& B = half ? arrays.BMAT2 : arrays.BMAT;
        const int kb = arrays.kb_bmat;
        double s = 0;
        // Runs along matrix row P, which lies on a slant in band storage: the band row falls by
        // one as the column rises by one. The limits clip the row at the edges of the matrix.
        for (int col = std::max(1, P - kb); col <= std::min(n, P + kb); ++col)
          s += static_cast<double>(B(2 * kb + 1 + P - col, col)) * f(places[col - 1].q);
        EXPECT_NEAR(s, f(p.q) - (half ? tau / 2 : tau) * conv, 2e-5) << (half ? "BMAT2" : "BMAT");
      }
    }
  }
}

// Two limits are at work. Above 0.01 in size the difference matrices are built and factorised,
// whatever the direction; only above +0.1 are the transom rows set up as well. At 0.01 itself the
// matrices are still skipped. The log must hold exactly the expected lines in this order, and the
// listing must stay empty.
TEST_F(SetfscFdTest, ForwardSpeedDecidesTheTraceLinesAndTransomRows) {
  struct Case {
    float speedx;
    bool bmat, transoms;
  };
  const Case cases[] = {{0.0f, false, false}, {0.01f, false, false}, {-0.01f, false, false},
                        {0.05f, true, false}, {-0.05f, true, false},  {-1.0f, true, false},
                        {1.0f, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE("SPEEDX " + std::to_string(c.speedx));
    load_fd(interior_transom_model());
    const auto out = run_fd(fd_args(c.speedx));
    ASSERT_FALSE(out.stopped) << out.text;
    EXPECT_EQ(out.text, "");
    const int n = arrays.nfstot;
    std::vector<std::string> want = {" Setting up free surface equations ..."};
    if (c.bmat)
      want.insert(want.end(), {" Enter setup_finite_difference...", " Enter bmat_finite_difference...",
                               dims_line("BMAT dimensions: ", arrays.ld_bmat, n), " LU-decomposition..."});
    want.insert(want.end(), {" Enter cmat_splines...", dims_line("CMAT dimensions: ", arrays.ld_cmat, n)});
    const auto log = lines_of("debug.log");
    EXPECT_EQ(trace_lines(log), want);
    // one "setup" line per difference point and interior point: 3 x 5 x 3 interior points
    const auto setups = std::count_if(log.begin(), log.end(), [](const auto& l) { return l.rfind(" setup", 0) == 0; });
    EXPECT_EQ(setups, c.bmat ? 45 : 0);
    // True when not one entry of either matrix has changed, so a skipped build must leave them
    // wholly alone, while for a performed build a single changed entry is enough here.
    const bool bmat_untouched = std::all_of(arrays.BMAT.data(), arrays.BMAT.data() + arrays.BMAT.size(),
                                            [](float v) { return v == kUntouched; }) &&
                                std::all_of(arrays.BMAT2.data(), arrays.BMAT2.data() + arrays.BMAT2.size(),
                                            [](float v) { return v == kUntouched; });
    EXPECT_EQ(bmat_untouched, !c.bmat);
    // Always taken at speed 1.0, as its transom values are compared only in the case that has
    // transom rows.
    const DenseReference d = dense_reference(args(1, 1.0f));
    for (const int q : {58, 59, 60}) {
      SCOPED_TRACE("coefficient " + std::to_string(q));
      if (!c.transoms) {
        EXPECT_EQ(arrays.transom_wt(q), kUnset);
        continue;
      }
      const auto& t = d.transom.at(q);
      EXPECT_NEAR(arrays.transom_wt(q), t.wt, 1e-5);
      EXPECT_NEAR(arrays.transom_x(q), t.x, 1e-5);
      EXPECT_NEAR(arrays.transom_y(q), t.y, 1e-5);
      EXPECT_NEAR(arrays.transom_z(q), t.z, 1e-5);
      EXPECT_NEAR(arrays.transom_dzdx(q), t.dzdx, 1e-4 * (1 + std::fabs(t.dzdx)));
      EXPECT_NEAR(arrays.transom_dzdy(q), t.dzdy, 1e-4 * (1 + std::fabs(t.dzdy)));
    }
  }
}

// With W = 0 the derivative terms vanish and each row is the identity. The identity is its own LU
// factorisation, so the matrices can be compared exactly even after the full set-up has factorised
// them.
TEST_F(SetfscFdTest, ZeroRelativeFlowGivesIdentityRows) {
  load_fd(model_of({skewed_fs_sheet()}), zero_flow);
  const auto out = run_fd(fd_args(0.05f));
  ASSERT_FALSE(out.stopped) << out.text;
  const int n = arrays.nfstot, kb = arrays.kb_bmat;
  for (const auto* B : {&arrays.BMAT, &arrays.BMAT2}) {
    const Dense got = dense_of(*B, kb, n);
    Dense id(n);
    for (int r = 1; r <= n; ++r) id(r, r) = 1;
    expect_dense_near(got, id, 0);
  }
  // the dump shows the diagonal alone, every entry 1.0, every row
  int count = 0;
  for (const auto& l : lines_of("debug.log")) {
    if (l.rfind(" b-element:", 0) != 0) continue;
    // The prefix has 11 characters, so the stream begins right at the numbers: band row, column,
    // value.
    std::istringstream s(l.substr(11));
    int row = 0, col = 0;
    double v = 0;
    s >> row >> col >> v;
    EXPECT_EQ(row, 2 * kb + 1) << l;
    EXPECT_EQ(v, 1.0) << l;
    // interior rows repeat their diagonal after the centre weights of the two differences
    EXPECT_TRUE(col == count || col == count + 1) << l;
    // Columns may repeat or advance by one, nothing else. Reaching n at the end therefore shows
    // that no column was skipped.
    count = col;
  }
  EXPECT_EQ(count, n);
}

// The expected text is compared in full, with the coefficient, its row and its place on the sheet.
// Cases that differ only in speed show that a check applies just when the feature it protects is
// used: a 5 x 4 sheet or a record on the ring is accepted while the differences or the transom
// rows are off.
TEST_F(SetfscFdTest, ModelsTheDifferencesCannotServeStopAtSetUp) {
  struct Case {
    const char* what;
    pf::Model model;
    float speedx;
    int cmat_kb_shortfall;
    std::string message;  // empty: the run completes
  };
  // In the last case the sheet is 6 coefficients wide, so the spline stencil of coefficient 8
  // reaches back to coefficient 1, which is nu + 1 = 7 columns. One diagonal less leaves 6.
  // Coefficient 73 lies on j = 4 of 5, so its edge 4 leads onto the ring.
  const Case cases[] = {
      {"sheet of 5 x 4 coefficients at forward speed", two_sheet_model(), 0.05f, 0,
       " ERROR: Error detected in SETFSC_FD\n Free-surface sheet 2 has 5 x 4 coefficients; the finite differences "
       "need at least 5 in each direction.\n"},
      {"sheet of 5 x 4 coefficients at rest", two_sheet_model(), 0.0f, 0, ""},
      {"transom record on the outer ring", transom_model(), 1.0f, 0,
       " ERROR: Error detected in SETFSC_FD\n The transom-edge record of coefficient 51 (free-surface row 2, i = 2, j "
       "= 1 of sheet 2) names a point of the sheet's outer ring; expected an interior point.\n"},
      {"transom record on the outer ring below speed 0.1", transom_model(), 0.05f, 0, ""},
      {"transom edge towards the outer ring", interior_transom_model({{73, 1, 4, 9, 10, 1, 3}}), 1.0f, 0,
       " ERROR: Error detected in SETFSC_FD\n The transom-edge record of coefficient 73 (free-surface row 24, i = 3, j "
       "= 4 of sheet 2) names edge 4, whose neighbour is not a panel of the sheet; expected an edge towards the "
       "sheet's panels.\n"},
      {"CMAT band one diagonal short", model_of({skewed_fs_sheet()}), 0.0f, 1,
       " ERROR: Error detected in SETFSC_FD\n The stencil of coefficient 8 (free-surface row 8, i = 2, j = 2 of sheet "
       "1) reaches -7 columns from its own, beyond the 6 diagonals of CMAT.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    load(c.model);
    size_arrays(c.cmat_kb_shortfall);
    const auto out = run_fd(fd_args(c.speedx));
    EXPECT_EQ(out.stopped, !c.message.empty());
    EXPECT_EQ(out.text, c.message);
    if (out.stopped) {
      EXPECT_EQ(out.status, 0);
    }
  }
}

TEST_F(SetfscFdTest, AZeroPivotOrAnUnwritableLogStopsTheRun) {
  // A transom row in calm water where the neighbour's relative flow is zero is all zeros.
  load_fd(interior_transom_model(), [](int q, float& fvx, float& fvy, float& bf_vx, float& bf_vy) {
    varied_flow(q, fvx, fvy, bf_vx, bf_vy);
    // Coefficient 66 is 59 + 7, one line further on. Equal flows there make W exactly zero, and
    // with it the whole transom row of 59.
    if (q == 66) fvx = bf_vx, fvy = bf_vy;  // the neighbour of coefficient 59 across edge 4
  });
  auto out = run_fd(fd_args(1.0f));
  ASSERT_TRUE(out.stopped);
  EXPECT_EQ(out.status, 0);
  // row 10 (coefficient 59) is empty: the matrix is singular
  ASSERT_EQ(out.text.rfind(" ERROR: Error decomposing matrix BMAT in SETFSC: ERR = ", 0), 0u) << out.text;
  // The number is right-aligned, so the text from here begins with blanks, which stoi skips. The
  // index is tested only for its range: row interchanges mean that the pivot that fails need not
  // be the one of the empty row.
  const int info = std::stoi(out.text.substr(56));
  EXPECT_GE(info, 1);
  EXPECT_LE(info, arrays.nfstot);

  load_fd(model_of({skewed_fs_sheet()}));
  // Even at rest, when no difference matrix is built, the set-up writes to the log, so the
  // unwritable file is noticed.
  out = run_fd(fd_args(0.0f), false);
  EXPECT_TRUE(out.stopped);
  EXPECT_EQ(out.text, " ERROR: Not able to write into debug.log.\n");
}

// The residual max |A2 (A1 x) - b| / max |b| of the dense matrices (A1 applied first), A2 null
// for one matrix.
double residual(const Dense& A1, const Dense* A2, const std::vector<float>& x, const std::vector<double>& b) {
  // Multiplies from the right: y = A1 x, then z = A2 y. The result is relative to the largest
  // entry of b, which must not be zero throughout.
  const int n = A1.n;
  std::vector<double> y(n, 0.0), z(n, 0.0);
  for (int r = 1; r <= n; ++r)
    for (int c = 1; c <= n; ++c) y[r - 1] += A1(r, c) * x[c - 1];
  if (A2) {
    for (int r = 1; r <= n; ++r)
      for (int c = 1; c <= n; ++c) z[r - 1] += (*A2)(r, c) * y[c - 1];
  } else {
    z = y;
  }
  double e = 0, s = 0;
  for (int r = 0; r < n; ++r) e = std::max(e, std::fabs(z[r] - b[r])), s = std::max(s, std::fabs(b[r]));
  return e / s;
}

// A solve is judged by putting its result back into the original matrices. These are copied out of
// an unfactorised build first; the full set-up then rebuilds the arrays and leaves the factors
// that the solves need.
TEST_F(SetfscFdTest, FreeSurfaceStepsSolveWithTheMatrixOfTheirStage) {
  const SetfscFdArgs a = fd_args(0.5f);
  load_fd(interior_transom_model());
  ASSERT_FALSE(build_unfactorised(a).stopped);
  const int n = arrays.nfstot;
  const Dense B = dense_of(arrays.BMAT, arrays.kb_bmat, n), B2 = dense_of(arrays.BMAT2, arrays.kb_bmat, n),
              C = dense_of(arrays.CMAT, arrays.kb_cmat, n);
  ASSERT_FALSE(run_fd(a).stopped);
  std::vector<double> rhs(n);
  for (int r = 0; r < n; ++r) rhs[r] = std::sin(0.7 * r) + 0.1 * r;
  struct Case {
    float speedx;
    int multistep_flag, rk_stage;
    const Dense* first;  // null: the CMAT solve alone
  };
  // BMAT2 belongs to stages 2 and 3 while multistep_flag is 0; stages 1 and 4, or a set flag, use
  // BMAT. A negative speed makes no difference to this choice, and at 0.01 or below the
  // collocation solve stands alone.
  const Case cases[] = {{0.5f, 0, 1, &B},  {0.5f, 0, 2, &B2},  {0.5f, 0, 3, &B2},   {0.5f, 0, 4, &B},
                        {0.5f, 1, 2, &B},  {-0.5f, 0, 2, &B2}, {0.01f, 0, 2, nullptr}, {0.0f, 1, 1, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE("SPEEDX " + std::to_string(c.speedx) + " multistep_flag " + std::to_string(c.multistep_flag) +
                 " rk_stage " + std::to_string(c.rk_stage));
    // Fresh for each case, because the solves replace the right-hand side by the solution.
    std::vector<float> x(rhs.begin(), rhs.end());
    const auto out = listing_capture::run([&](int lis) { dynfsc_fd_solves(lis, c.speedx, c.multistep_flag, c.rk_stage, x); });
    ASSERT_FALSE(out.stopped) << out.text;
    // first (C x) = rhs, or C x = rhs alone
    EXPECT_LT(c.first ? residual(C, c.first, x, rhs) : residual(C, nullptr, x, rhs), 1e-5);
    // and not the other matrix of the pair
    if (c.first) {
      // Without this a test that mixed up two nearly equal matrices would still pass; the other
      // matrix must miss by a clear margin.
      EXPECT_GT(residual(C, c.first == &B ? &B2 : &B, x, rhs), 1e-3);
    }
  }
  // the kinematic solve: the collocation system alone
  std::vector<float> x(rhs.begin(), rhs.end());
  const auto out = listing_capture::run([&](int lis) { kinfsc_cmat_solve(lis, x); });
  ASSERT_FALSE(out.stopped) << out.text;
  EXPECT_LT(residual(C, nullptr, x, rhs), 1e-5);
}

// A right-hand side one value short makes the first solve of a call fail, so the message tells
// which matrix that call starts with: the difference matrix of the stage at speed, CMAT at rest.
TEST_F(SetfscFdTest, AFailedBandedSolveStopsNamingItsMatrix) {
  load_fd(model_of({skewed_fs_sheet()}));
  ASSERT_FALSE(run_fd(fd_args(0.05f)).stopped);
  const int n = arrays.nfstot;
  std::vector<float> short_rhs(n - 1, 1.0f);
  struct Case {
    std::function<void(int)> call;
    std::string message;
  };
  const Case cases[] = {
      {[&](int lis) { kinfsc_cmat_solve(lis, short_rhs); },
       " ERROR: Error solving with matrix CMAT in KINFSC: ERR =           -9\n"},
      {[&](int lis) { dynfsc_fd_solves(lis, 0.05f, 0, 2, short_rhs); },
       " ERROR: Error solving with matrix BMAT2 in DYNFSC: ERR =           -9\n"},
      {[&](int lis) { dynfsc_fd_solves(lis, 0.05f, 1, 2, short_rhs); },
       " ERROR: Error solving with matrix BMAT in DYNFSC: ERR =           -9\n"},
      {[&](int lis) { dynfsc_fd_solves(lis, 0.0f, 1, 2, short_rhs); },
       " ERROR: Error solving with matrix CMAT in DYNFSC: ERR =           -9\n"},
  };
  for (const Case& c : cases) {
    const auto out = listing_capture::run(c.call);
    EXPECT_TRUE(out.stopped);
    EXPECT_EQ(out.text, c.message);
  }
}

// Compares two independent paths to the same unknowns, the sparse factors under handle 1 and the
// banded CMAT. The sparse run comes first and its factors must outlive the banded set-up, which
// the later solve depends on.
TEST_F(SetfscFdTest, AtRestTheBandedAndSparseSolvesAgree) {
  // At zero speed and zero relative flow the full-step matrix of the spline variant is the
  // collocation matrix, which the banded variant solves alone.
  for (const auto& model : {model_of({skewed_fs_sheet()}), interior_transom_model()}) {
    load(model, zero_flow, true);
    SetfscArgs sa = args(1, 0.0f);
    sa.INFBND = 1;
    ASSERT_FALSE(run(sa).stopped);
    size_arrays();
    ASSERT_FALSE(run_fd(fd_args(0.0f)).stopped);
    const int n = arrays.nfstot;
    std::vector<double> xs(n);
    for (int r = 0; r < n; ++r) xs[r] = std::cos(0.3 * r) - 0.02 * r;
    // Copied before the sparse solve overwrites xs, so both solvers start from the same values,
    // here rounded to single precision.
    std::vector<float> xb(xs.begin(), xs.end());
    ASSERT_EQ(fs_dss_solve(1, xs), 0);
    ASSERT_FALSE(listing_capture::run([&](int lis) { dynfsc_fd_solves(lis, 0.0f, 0, 1, xb); }).stopped);
    double scale = 0;
    for (double v : xs) scale = std::max(scale, std::fabs(v));
    for (int r = 0; r < n; ++r) EXPECT_NEAR(xb[r], xs[r], 1e-5 * scale) << "row " << r + 1;
  }
}


// x = A^-1 b by Gaussian elimination with partial pivoting, in double precision.
std::vector<double> dense_solve(Dense A, std::vector<double> b) {
  // Works on its own copies of A and b. The matrix must be non-singular, since a zero pivot is not
  // caught. The work grows with the cube of n, which is acceptable for sheets of a few dozen
  // coefficients.
  const int n = A.n;
  for (int c = 1; c <= n; ++c) {
    // The largest entry on or below the diagonal becomes the pivot. Transom rows can have a small
    // or zero diagonal, so elimination without interchanges could divide by zero.
    int p = c;
    for (int r = c + 1; r <= n; ++r)
      if (std::fabs(A(r, c)) > std::fabs(A(p, c))) p = r;
    for (int k = 1; k <= n; ++k) std::swap(A(c, k), A(p, k));
    std::swap(b[c - 1], b[p - 1]);
    for (int r = c + 1; r <= n; ++r) {
      // Held in a variable because the inner loop starts at column c and clears the very entry the
      // factor is formed from.
      const double f = A(r, c) / A(c, c);
      for (int k = c; k <= n; ++k) A(r, k) -= f * A(c, k);
      b[r - 1] -= f * b[c - 1];
    }
  }
  // Back substitution from the last row up: each step uses the unknowns below it, which b already
  // holds in place of the right-hand side.
  for (int r = n; r >= 1; --r) {
    for (int k = r + 1; k <= n; ++k) b[r - 1] -= A(r, k) * b[k - 1];
    b[r - 1] /= A(r, r);
  }
  return b;
}

// Gradient (x, y) of the spline with coefficients c(4, .) at coefficient q, in double precision.
std::array<double, 2> gradient4(const FArray<float, 2>& c, int q) {
  // Sums the nine spline weights into derivatives along the two grid directions, then turns them
  // into x and y with the inverse panel tangents. The index 4 picks the time level that the steps
  // start from.
  double gu = 0, gv = 0;
  for (int k = 1; k <= 9; ++k) {
    gu += bs_wu[k - 1] * static_cast<double>(c(4, grid.spline_stencil(k, q)));
    gv += bs_wv[k - 1] * static_cast<double>(c(4, grid.spline_stencil(k, q)));
  }
  const auto& G = grid.panel_tangents_inv;
  using panel_model::m33;
  return {G(m33(1, 1), q) * gu + G(m33(1, 2), q) * gv, G(m33(2, 1), q) * gu + G(m33(2, 2), q) * gv};
}

// The coefficients of the collocation system (the sparse collocation factors of the spline
// variant, built with INFBND = 1) for right-hand side b.
std::vector<double> collocation_solve(std::vector<double> b) {
  // Needs a sparse set-up with INFBND = 1 earlier in the same test, whose factors are still held.
  // b is a copy, so the caller keeps its right-hand side.
  EXPECT_EQ(fs_dss_solve(3, b), 0);
  return b;
}

// A whole pass without splines (kinematic, then dynamic step) on a sheet with transom rows,
// against a reference formed here: the right-hand sides of the conditions, the finite-difference
// matrix from its rules and the collocation system of the spline variant, all in double precision.
TEST_F(SetfscFdTest, APassWithoutSplinesMatchesADoublePrecisionReference) {
  // The cases cover both schemes, both difference matrices, a negative speed without transom rows,
  // and rest, where no difference matrix takes part.
  struct Case {
    float speedx;
    int ischeme, multistep_flag, rk_stage;
    bool half_step;  // BMAT2 expected
  };
  const Case cases[] = {{0.5f, 1, 1, 2, false}, {0.5f, 2, 0, 2, true}, {-0.5f, 2, 0, 4, false}, {0.0f, 1, 0, 2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE("SPEEDX " + std::to_string(c.speedx) + " ISCHEME " + std::to_string(c.ischeme) + " rk_stage " +
                 std::to_string(c.rk_stage));
    load(interior_transom_model(), varied_flow, true);
    SetfscArgs sa = args(c.ischeme, c.speedx);
    sa.INFBND = 1;
    // Comes before the band set-up to leave the collocation factors for the reference; the band
    // arrays are then sized afresh and filled.
    ASSERT_FALSE(run(sa).stopped);
    size_arrays();
    const SetfscFdArgs fa = fd_args(c.speedx, c.ischeme);
    ASSERT_FALSE(run_fd(fa).stopped);
    const int nf = arrays.nfstot;
    size_fs_step_arrays(nf);
    const float dt = fa.TSTEP;
    // Gives each history array its own smooth pattern, so that a term read from the wrong array or
    // time level changes the result. Damping acts only beyond x = 0.6, which puts damped and
    // undamped points into the same run.
    for (int q = 1; q <= arrays.ntot; ++q) {
      const double x = grid.xct(1, q), y = grid.xct(2, q);
      arrays.fs_hist_a(3, q) = static_cast<float>(0.01 * std::cos(q));
      arrays.fs_hist_a(4, q) = static_cast<float>(0.02 * std::sin(0.5 * q));
      arrays.phi_hist(4, q) = static_cast<float>(0.3 * x - 0.1 * y);
      arrays.bvp_hist_b(4, q) = static_cast<float>(0.05 + 0.2 * x * y);
      arrays.fs_hist_c(4, q) = static_cast<float>(0.001 * std::cos(0.7 * q));
      arrays.bvp_hist_a(4, q) = static_cast<float>(0.002 * std::sin(0.3 * q));
      arrays.bvp_hist2(4, q) = static_cast<float>(0.001 * q);
      arrays.fs_damp(q) = x > 0.6 ? 0.3f : 0.0f;
      arrays.bbern(q) = static_cast<float>(0.04 - 0.01 * x);
    }
    static const FsStepArrays bound = fs_step_arrays(arrays);
    FsStepArgs a;
    a.arrays = &bound;
    a.TSTEP = dt;
    a.ISCHEME = c.ischeme;
    a.MSTEADY = 1;
    a.SPEEDX = c.speedx;
    a.SPLINES = false;
    a.multistep_flag = c.multistep_flag;
    a.rk_stage = c.rk_stage;
    // The kinematic step has to come first: the dynamic step uses the elevation at level 5 that it
    // has just computed.
    const auto out = listing_capture::run([&](int lis) {
      a.lis = lis;
      KINFSC(a);
      DYNFSC_FD(a);
    });
    ASSERT_FALSE(out.stopped) << out.text;

    // the reference
    const std::vector<Place> places = fs_places();
    const bool transom_rows = c.speedx > 0.1f;
    // ISCHEME 1 advances from level 4 over one step; ISCHEME 2 starts from level 3 and spans two,
    // so both end at level 5.
    const double w = c.ischeme == 1 ? dt : 2.0 * dt;
    std::vector<double> bk(nf), bd(nf);
    for (int P = 1; P <= nf; ++P) {
      const Place& p = places[P - 1];
      const int q = p.q;
      const bool ring = p.i == 1 || p.i == p.nu || p.j == 1 || p.j == p.nv;
      // Transom rows are filled before the ring and interior rules apply. The kinematic side
      // prescribes the transom elevation; the dynamic side adds bbern of the neighbour across the
      // edge, not of the point itself.
      if (transom_rows && grid.fs_edge_links(1, q) != 0) {
        const int g = grid.fs_edge_links(2, q);
        const int h = g == 1 ? q + 1 : g == 2 ? q - p.nu : g == 3 ? q - 1 : q + p.nu;
        bk[P - 1] = arrays.transom_z(q);
        bd[P - 1] = static_cast<double>(arrays.transom_z(q)) + arrays.bbern(h);
        continue;
      }
      // Ring rows keep the zero they were created with, on both sides.
      if (ring) continue;
      const double Wx = static_cast<double>(arrays.fvx(q)) - arrays.bf_vx(q);
      const double Wy = static_cast<double>(arrays.fvy(q)) - arrays.bf_vy(q);
      const auto gz = gradient4(arrays.fs_hist_c, q);
      const double nu = arrays.fs_damp(q), z4 = arrays.fs_hist_a(4, q), p4 = arrays.phi_hist(4, q);
      bk[P - 1] = (c.ischeme == 1 ? z4 : arrays.fs_hist_a(3, q)) +
                  w * (Wx * gz[0] + Wy * gz[1] + arrays.bvp_hist_b(4, q) - nu * (z4 - 0.25 * nu * p4));
    }
    // The solution is a set of spline coefficients, not elevations. They are spread to global
    // numbering and evaluated at the collocation points, because the dynamic condition needs the
    // elevation itself.
    const std::vector<double> zc = collocation_solve(bk);
    FArray<float, 1> zc_q(arrays.ntot), zv_q(arrays.ntot);
    for (int P = 1; P <= nf; ++P) zc_q(places[P - 1].q) = static_cast<float>(zc[P - 1]);
    panel_model::SPLINE_AT_COLLOCATION(grid.npatch, grid.NP1, grid.NP2, grid.spline_stencil, grid.indom, zc_q, zv_q);
    for (int P = 1; P <= nf; ++P) {
      const Place& p = places[P - 1];
      const int q = p.q;
      // A non-zero entry is a transom row filled in the loop above and must not be overwritten.
      if (bd[P - 1] != 0 || p.i == 1 || p.i == p.nu || p.j == 1 || p.j == p.nv) continue;
      const double Wx = static_cast<double>(arrays.fvx(q)) - arrays.bf_vx(q);
      const double Wy = static_cast<double>(arrays.fvy(q)) - arrays.bf_vy(q);
      const auto gp = gradient4(arrays.bvp_hist_a, q);
      const double z4 = arrays.fs_hist_a(4, q), z5 = zv_q(q), B = arrays.bbern(q), I4 = arrays.bvp_hist2(4, q);
      // ISCHEME 2 averages levels 4 and 5 and puts half of the convection here, at level 4. The
      // other half is in the matrix, whose tau is TSTEP / 2 for this scheme. ISCHEME 1 has its
      // convection wholly in the matrix.
      const double F = c.ischeme == 1 ? -z5 - B : (-(z4 + z5) + Wx * gp[0] + Wy * gp[1] + I4) / 2 - B;
      bd[P - 1] = arrays.phi_hist(4, q) + dt * F;
    }
    // At rest the difference solve drops out and the right-hand side goes straight to the
    // collocation system.
    const std::vector<double> pv = std::fabs(c.speedx) > 0.01f ? dense_solve(bmat_reference(fa, c.half_step), bd) : bd;
    const std::vector<double> pc = collocation_solve(pv);

    double zs = 0, ps = 0, vs = 0;
    for (int P = 1; P <= nf; ++P) {
      zs = std::max(zs, std::fabs(zc[P - 1]));
      ps = std::max(ps, std::fabs(pc[P - 1]));
      vs = std::max(vs, std::fabs(static_cast<double>(zv_q(places[P - 1].q))));
    }
    // The tolerances below scale with the largest value, so a solution that is zero everywhere
    // would prove nothing.
    ASSERT_GT(ps, 1e-4);
    for (int P = 1; P <= nf; ++P) {
      const int q = places[P - 1].q;
      EXPECT_NEAR(arrays.fs_hist_c(5, q), zc[P - 1], 2e-6 * zs) << "row " << P;
      EXPECT_NEAR(arrays.fs_hist_a(5, q), zv_q(q), 2e-6 * vs) << "row " << P;
      EXPECT_NEAR(arrays.bvp_hist_a(5, q), pc[P - 1], 2e-6 * ps) << "row " << P;
    }
  }
}

// Both matrix set-ups work on the solver arrays they are handed, not on the solver's module: a
// set-up on a copy of the arrays, with the module cleared, writes into the copy bit for bit what
// the same set-up writes into the module (the transom-edge geometry, the entry count, the
// difference points and metric, the factorised band matrices and their pivots) and builds the
// same sparse matrices.
TEST_F(SetfscFdTest, TheSetUpsWorkOnTheArraysTheyAreHanded) {
  // The speeds and schemes reach both set-ups with and without transom rows, and the banded one
  // also without its difference matrices.
  struct Case {
    const char* what;
    bool splines;
    float speedx;
    int ischeme;
  };
  const Case cases[] = {{"splines, transom rows", true, 1.0f, 1},
                        {"splines, ISCHEME 2 below the transom speed", true, 0.05f, 2},
                        {"differences, transom rows", false, 1.0f, 1},
                        {"differences, ISCHEME 2", false, 0.5f, 2},
                        {"differences at rest", false, 0.0f, 1}};
  // the bit patterns of what a set-up writes into m and into its own matrices
  const auto written = [](const SolverArraysModule& m) {
    std::vector<std::uint32_t> out;
    const auto put = [&out](const auto& a) {
      for (long i = 0; i < static_cast<long>(a.size()); ++i) {
        // Comparing bit patterns is stricter than comparing floats: it tells 0.0 from -0.0, and
        // two equal NaN patterns match. Integer arrays are simply converted.
        if constexpr (std::is_same_v<std::remove_cvref_t<decltype(a.data()[0])>, float>)
          out.push_back(std::bit_cast<std::uint32_t>(a.data()[i]));
        else
          out.push_back(static_cast<std::uint32_t>(a.data()[i]));
      }
    };
    for (const auto* v : {&m.transom_wt, &m.transom_x, &m.transom_y, &m.transom_z, &m.transom_dzdx, &m.transom_dzdy})
      put(*v);
    for (const auto* v : {&m.BMAT, &m.BMAT2, &m.CMAT, &m.fd_along_w, &m.fd_across_w}) put(*v);
    for (const auto* v : {&m.fd_along_idx, &m.fd_across_idx}) put(*v);
    for (const auto* v : {&m.ipiv_bmat, &m.ipiv_bmat2, &m.ipiv_cmat}) put(*v);
    put(m.fd_metric);
    out.push_back(static_cast<std::uint32_t>(m.fs_entry_count));
    for (const auto* v : {&fs_matrices.m.fs_val1, &fs_matrices.m.fs_val2, &fs_matrices.m.fs_val3})
      for (long i = 0; i < static_cast<long>(v->size()); ++i) {
        // Splits each 64-bit value into its low and high word, so no bit of the sparse matrices is
        // lost in the 32-bit list.
        const auto b = std::bit_cast<std::uint64_t>(v->data()[i]);
        out.insert(out.end(), {static_cast<std::uint32_t>(b), static_cast<std::uint32_t>(b >> 32)});
      }
    put(fs_matrices.m.fs_ja);
    return out;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    load_fd(interior_transom_model());
    // Taken before the first set-up, so both runs start from the same inputs and marker values.
    SolverArraysModule copy = arrays;
    const auto set_up = [&c](SolverArraysModule& m) {
      // The views are bound to the module passed in and replace the default ones in the arguments.
      // They are locals, which is enough because the set-up ends before this function returns.
      const SetfscArrays sb = setfsc_arrays(m);
      const SetfscFdArrays fb = setfsc_fd_arrays(m);
      return with_debug([&](int lis) {
        if (c.splines) {
          SetfscArgs a = args(c.ischeme, c.speedx);
          a.lis = lis;
          a.arrays = &sb;
          SETFSC(a);
        } else {
          SetfscFdArgs a = fd_args(c.speedx, c.ischeme);
          a.lis = lis;
          a.arrays = &fb;
          SETFSC_FD(a);
        }
      });
    };
    ASSERT_FALSE(set_up(arrays).stopped);
    // The sparse matrices live in one shared place outside m, so they must be recorded before the
    // second set-up writes there.
    const std::vector<std::uint32_t> want = written(arrays);
    const SolverArraysModule kept = arrays;
    // With the module empty, a set-up that still read from it could not reproduce the results.
    arrays = {};
    FS_DSS_RELEASE(6);
    const auto out = set_up(copy);
    // Restored before the first check that can leave the test, so a failure does not leave the
    // shared module empty.
    arrays = kept;
    ASSERT_FALSE(out.stopped) << out.text;
    const std::vector<std::uint32_t> got = written(copy);
    ASSERT_EQ(got.size(), want.size());
    // A plain comparison keeps a failure from printing the long lists.
    EXPECT_TRUE(got == want);
    // the set-up wrote what is compared: the transom geometry at speed, the sparse matrices or
    // the band matrices
    if (c.speedx > 0.1f) {
      EXPECT_NE(copy.transom_z(58), kUnset);
    }
    if (c.splines) {
      EXPECT_GT(copy.fs_entry_count, 0);
    } else {
      EXPECT_NE(copy.CMAT(1, 1), kUntouched);
    }
  }
}

}  // namespace
}  // namespace kelvo::solver::test
