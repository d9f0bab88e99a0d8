// SETFSC_FD: the band matrices of the finite-difference free surface, their checks, their
// factorisation and the banded solves of the free-surface steps.
#include "solver/flow/setfsc_fd.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <vector>

#include "panel_model/fs_points.hpp"
#include "panel_model/panel_model.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "solver/core/arrays.hpp"
#include "solver/core/arrays_detail.hpp"
#include "solver/flow/setfsc.hpp"
#include "platform/lapack.hpp"

namespace kelvo::solver {

namespace {

using panel_model::grid;

// Turns the sheet geometry and the steady flow into band matrices, overwrites them with their LU
// factors and later solves with those factors in place. SETFSC_FD drives the set-up: check_model
// must accept the model first, then setup_finite_difference leaves points, weights and metric in
// the solver arrays for bmat_finite_difference, while cmat_splines needs only the grid. The steps
// hand data on through those arrays, not through return values. The solves read the factors from
// the solver's own module, so the set-up must have been bound to that module.
constexpr int kDebugUnit = 123;

// One list-directed line on debug.log; a failed write stops the run.
template <class... T>
void debug_line(int lis, const T&... items) {
  fio::Writer w(kDebugUnit, "*");
  (w << ... << items);
  if (w.finish() != 0) debug_write_error(lis);
}

// Decides both whether BMAT and BMAT2 are built and whether the dynamic step solves with them, so
// the two uses must see the same speed.
bool forward_speed(float speedx) { return std::fabs(speedx) > 0.01f; }
// This threshold is higher than that of forward_speed and keeps the sign: SPEEDX = 0.05 or -1
// gives BMAT without transom rows. A transom row therefore implies that BMAT exists.
bool transom_rows(const SetfscFdArgs& a) { return a.SPEEDX > 0.1f && a.ITRANSOM == 1; }
bool transom_point(const SetfscFdArgs& a, int q) { return transom_rows(a) && grid.fs_edge_links(1, q) != 0; }

// Calls f(q, P, i, j, nu, nv, sheet) for every point of every free-surface sheet, lines of
// constant j outside, with the global number q and the free-surface row P.
template <class F>
void walk_fs_points(F&& f) {
  // Within a sheet i runs fastest, so a step of 1 in i moves q by 1 and a step in j moves it by
  // nu; the neighbour offsets below rest on this.
  panel_model::for_each_fs_point(
      grid, [&](const panel_model::FsPoint& p) { f(p.q, p.row, p.i, p.j, p.nu, p.nv, p.sheet); });
}

// Entry (r, c) of a band matrix of kb sub- and super-diagonals.
float& band(FArray<float, 2>& m, int kb, int r, int c) { return m(2 * kb + 1 + r - c, c); }

// Does not return, so the checks can go on after a call as if the tested condition held.
[[noreturn]] void model_fault(int lis, const std::string& line) {
  free_text(lis, "ERROR: Error detected in SETFSC_FD");
  free_text(lis, line);
  STOP_PROGRAM(0);
}

std::string place(int q, int P, int i, int j, int s) {
  return "coefficient " + std::to_string(q) + " (free-surface row " + std::to_string(P) + ", i = " +
         std::to_string(i) + ", j = " + std::to_string(j) + " of sheet " + std::to_string(s) + ")";
}

// The sheets, records and band sizes the matrices rely on, tested before anything is built.
void check_model(const SetfscFdArgs& a) {
  const SetfscFdArrays& m = *a.arrays;
  int nfstot = 0;
  // Keeps the row of the last point visited, which is the number of rows because they are numbered
  // in walking order; without a free-surface sheet it stays 0.
  walk_fs_points([&](int, int P, int, int, int, int, int) { nfstot = P; });
  if (nfstot != m.nfstot)
    model_fault(a.lis, "The free-surface sheets hold " + std::to_string(nfstot) +
                           " coefficients; the arrays were sized for " + std::to_string(m.nfstot) + ".");
  const bool fwd = forward_speed(a.SPEEDX);
  auto band_fits = [&](const char* name, int kb, int ld, const FArray<float, 2>& mat) {
    // The factorisation with row exchanges needs kb extra rows above the band for fill: 2 kb + 1
    // for the band and kb for the fill. With kb = 10 the leading dimension must be at least 31.
    if (ld < 3 * kb + 1 || mat.extent(1) < ld || mat.extent(2) < nfstot)
      model_fault(a.lis, std::string("The band array ") + name + " of leading dimension " + std::to_string(ld) +
                             " cannot hold " + std::to_string(kb) + " sub- and super-diagonals of order " +
                             std::to_string(nfstot) + ".");
  };
  band_fits("CMAT", m.kb_cmat, m.ld_cmat, m.CMAT);
  if (fwd) {
    band_fits("BMAT", m.kb_bmat, m.ld_bmat, m.BMAT);
    band_fits("BMAT2", m.kb_bmat, m.ld_bmat, m.BMAT2);
  }
  auto offset_fits = [&](const char* name, int kb, int off, int q, int P, int i, int j, int s) {
    if (std::abs(off) > kb)
      model_fault(a.lis, "The stencil of " + place(q, P, i, j, s) + " reaches " + std::to_string(off) +
                             " columns from its own, beyond the " + std::to_string(kb) + " diagonals of " + name +
                             ".");
  };
  int last_sheet = 0;
  walk_fs_points([&](int q, int P, int i, int j, int nu, int nv, int s) {
    // Tested once a sheet, at its first point. With 5 points a line the three-point differences at
    // i = 2, 3 and 4 all use points 2, 3, 4; with 4 points the one at i = 2 would reach the outer
    // ring.
    if (fwd && s != last_sheet && (nu < 5 || nv < 5))
      model_fault(a.lis, "Free-surface sheet " + std::to_string(s) + " has " + std::to_string(nu) + " x " +
                             std::to_string(nv) +
                             " coefficients; the finite differences need at least 5 in each direction.");
    last_sheet = s;
    const bool ring = i == 1 || i == nu || j == 1 || j == nv;
    if (transom_point(a, q)) {
      const int g = grid.fs_edge_links(2, q);
      if (ring)
        model_fault(a.lis, "The transom-edge record of " + place(q, P, i, j, s) +
                               " names a point of the sheet's outer ring; expected an interior point.");
      if (g < 1 || g > 4)
        model_fault(a.lis, "The transom-edge record of " + place(q, P, i, j, s) + " has edge code " +
                               std::to_string(g) + "; expected 1 to 4.");
      // the neighbour across the edge lends its flow and its panel's corners
      const int ih = i + (g == 1) - (g == 3), jh = j + (g == 4) - (g == 2);
      if (ih < 2 || ih > nu - 1 || jh < 2 || jh > nv - 1)
        model_fault(a.lis, "The transom-edge record of " + place(q, P, i, j, s) + " names edge " +
                               std::to_string(g) + ", whose neighbour is not a panel of the sheet; expected an edge "
                               "towards the sheet's panels.");
    }
    if (ring) {
      // Mirrors the choice in cmat_splines, where i is tested before j: a ring row reaches one
      // column along the line, or nu columns across it.
      offset_fits("CMAT", m.kb_cmat, i == 1 || i == nu ? 1 : nu, q, P, i, j, s);
    } else {
      for (int k = 1; k <= 9; ++k) offset_fits("CMAT", m.kb_cmat, grid.spline_stencil(k, q) - q, q, P, i, j, s);
      // The one-sided differences at j = 2 and j = nv - 1 reach two lines away, the widest offset
      // of a BMAT row.
      if (fwd) offset_fits("BMAT", m.kb_bmat, 2 * nu, q, P, i, j, s);
    }
  });
}

// tau' and the flow terms a, b of row P for the flow at coefficient w: tau' a = tau W.grad u,
// tau' b = tau W.grad v.
struct RowFlow {
  float tau, a, b;
};
// P selects the metric and w the flow; they differ for a transom row, which takes the flow of the
// neighbour across the edge. The Jacobian jd sits in tau, not in a and b. Example: xu = 2, yv = 1,
// xv = yu = 0 and W = (3, 0) give jd = 2, a = 3, b = 0, so for ISCHEME = 1 the factor along the
// line is TSTEP * 3 / 2.
RowFlow row_flow(const SetfscFdArgs& s, int P, int w) {
  const SetfscFdArrays& m = *s.arrays;
  const auto& M = m.fd_metric;
  const float xu = M(1, 1, P), xv = M(2, 1, P), yu = M(1, 2, P), yv = M(2, 2, P);
  const float jd = xu * yv - xv * yu;
  const float tau = s.ISCHEME == 1 ? s.TSTEP / jd : s.TSTEP / (2.0f * jd);
  const float wx = m.fvx(w) - m.bf_vx(w);
  const float wy = m.fvy(w) - m.bf_vy(w);
  return {tau, wx * yv - wy * xv, wy * xu - wx * yu};
}

// Subtracts the convective differences of flow f at coefficient q from row P of BMAT (times 1)
// and BMAT2 (times 1/2); with dump, the changed BMAT entries above 1e-8 go to debug.log.
void subtract_convection(const SetfscFdArrays& m, int lis, int q, int P, const RowFlow& f, bool dump) {
  const int kb = m.kb_bmat, D = 2 * kb + 1;
  const float ta = f.tau * f.a, tb = f.tau * f.b;
  const float ta2 = f.tau / 2.0f * f.a, tb2 = f.tau / 2.0f * f.b;
  for (int k = 1; k <= 3; ++k) {
    // Offsets taken between global numbers are applied to free-surface rows; this holds because
    // both numberings advance together within a sheet.
    const int da = m.fd_along_idx(k, q) - q, dc = m.fd_across_idx(k, q) - q;
    const float wa = m.fd_along_w(k, q), wc = m.fd_across_w(k, q);
    float& ba = band(m.BMAT, kb, P, P + da);
    ba -= ta * wa;
    // D - da is the row in band storage, from 2 kb + 1 + P - (P + da). The value is the entry
    // after this change, so the diagonal can be logged more than once.
    if (dump && std::fabs(ba) > 1e-8f) debug_line(lis, "b-element:", D - da, P + da, ba);
    float& bc = band(m.BMAT, kb, P, P + dc);
    bc -= tb * wc;
    if (dump && std::fabs(bc) > 1e-8f) debug_line(lis, "b-element:", D - dc, P + dc, bc);
    band(m.BMAT2, kb, P, P + da) -= ta2 * wa;
    band(m.BMAT2, kb, P, P + dc) -= tb2 * wc;
  }
}

void set_diagonal(const SetfscFdArrays& m, int P, float v) {
  band(m.BMAT, m.kb_bmat, P, P) = v;
  band(m.BMAT2, m.kb_bmat, P, P) = v;
}

void factorise(int lis, const char* name, int n, FArray<float, 2>& mat, int kb, int ld, FArray<int, 1>& ipvt) {
  int info = 0;
  // Replaces the matrix by its factors and records the row exchanges in ipvt, so the matrix must
  // be complete here and both results must be kept for the solves. A positive info marks a zero
  // pivot, a negative one a bad argument.
  sgbtrf_(&n, &n, &kb, &kb, mat.data(), &ld, ipvt.data(), &info);
  if (info != 0) {
    fio::Writer w(lis, "*");
    w << std::string("ERROR: Error decomposing matrix ") + name + " in SETFSC: ERR = " << info;
    (void)w.finish();
    STOP_PROGRAM(0);
  }
}

void fill(FArray<float, 2>& mat) {
  // Clears the factors of an earlier set-up too, since the rows are written only where they have
  // entries.
  if (mat.size() > 0) std::fill(mat.data(), mat.data() + mat.size(), 0.0f);
}

// One solve; a non-zero status is reported with the matrix and the step and stops the run.
void checked_solve(int lis, FsBand m, const char* step, std::span<float> x) {
  if (const int info = fs_band_solve(m, x); info != 0) {
    const char* name = m == FsBand::BMAT ? "BMAT" : m == FsBand::BMAT2 ? "BMAT2" : "CMAT";
    fio::Writer w(lis, "*");
    w << std::string("ERROR: Error solving with matrix ") + name + " in " + step + ": ERR = " << info;
    (void)w.finish();
    STOP_PROGRAM(0);
  }
}

}  // namespace

SetfscFdArrays setfsc_fd_arrays(SolverArraysModule& m) {
  // Binds references, not copies: the counts and arrays are seen as they stand at each use, and m
  // must outlive the result.
  return {.nfstot = m.nfstot, .kb_bmat = m.kb_bmat, .ld_bmat = m.ld_bmat, .kb_cmat = m.kb_cmat,
          .ld_cmat = m.ld_cmat, .fvx = m.fvx, .fvy = m.fvy, .bf_vx = m.bf_vx, .bf_vy = m.bf_vy,
          .fd_along_idx = m.fd_along_idx, .fd_across_idx = m.fd_across_idx, .fd_along_w = m.fd_along_w,
          .fd_across_w = m.fd_across_w, .fd_metric = m.fd_metric, .BMAT = m.BMAT, .BMAT2 = m.BMAT2, .CMAT = m.CMAT,
          .ipiv_bmat = m.ipiv_bmat, .ipiv_bmat2 = m.ipiv_bmat2, .ipiv_cmat = m.ipiv_cmat,
          .transom_wt = m.transom_wt, .transom_x = m.transom_x, .transom_y = m.transom_y,
          .transom_z = m.transom_z, .transom_dzdx = m.transom_dzdx, .transom_dzdy = m.transom_dzdy};
}

void setup_finite_difference(const SetfscFdArgs& a) {
  const int lis = a.lis;
  const SetfscFdArrays& m = *a.arrays;
  walk_fs_points([&](int q, int P, int i, int j, int nu, int nv, int) {
    if (i < 2 || i > nu - 1 || j < 2 || j > nv - 1) return;
    // offsets (in units of the step) and weights of the three points, first interior point
    // tested before the last
    auto pick = [](int l, int n, int (&o)[3], float (&w)[3]) {
      // Second-order differences that stay off the outer ring. For values 0, 1, 4 (a square at
      // steps 0, 1, 2) the first set gives 0 + 2 - 2 = 0, the exact slope at step 0.
      if (l == 2) {
        o[0] = 0, o[1] = 1, o[2] = 2, w[0] = -1.5f, w[1] = 2.0f, w[2] = -0.5f;
      } else if (l == n - 1) {
        o[0] = -2, o[1] = -1, o[2] = 0, w[0] = 0.5f, w[1] = -2.0f, w[2] = 1.5f;
      } else {
        o[0] = -1, o[1] = 0, o[2] = 1, w[0] = -0.5f, w[1] = 0.0f, w[2] = 0.5f;
      }
    };
    int oa[3], oc[3];
    float wa[3], wc[3];
    pick(i, nu, oa, wa);
    pick(j, nv, oc, wc);
    float xu = 0, xv = 0, yu = 0, yv = 0;
    for (int k = 1; k <= 3; ++k) {
      const int pa = q + oa[k - 1], pc = q + oc[k - 1] * nu;
      m.fd_along_idx(k, q) = pa;
      m.fd_along_w(k, q) = wa[k - 1];
      m.fd_across_idx(k, q) = pc;
      m.fd_across_w(k, q) = wc[k - 1];
      // The metric uses the same points and weights as the convective rows, so the discrete W.grad
      // is exact, up to rounding, for a field linear in x and y.
      xu += grid.xct(1, pa) * wa[k - 1];
      xv += grid.xct(1, pc) * wc[k - 1];
      yu += grid.xct(2, pa) * wa[k - 1];
      yv += grid.xct(2, pc) * wc[k - 1];
    }
    m.fd_metric(1, 1, P) = xu;
    m.fd_metric(2, 1, P) = xv;
    m.fd_metric(1, 2, P) = yu;
    m.fd_metric(2, 2, P) = yv;
    for (int k = 1; k <= 3; ++k) debug_line(lis, "setup", q, P, k, m.fd_along_idx(k, q), m.fd_across_idx(k, q));
  });
}

void bmat_finite_difference(const SetfscFdArgs& a) {
  const SetfscFdArrays& m = *a.arrays;
  fill(m.BMAT);
  fill(m.BMAT2);
  debug_line(a.lis, "BMAT dimensions: ", m.ld_bmat, m.nfstot);
  const int D = 2 * m.kb_bmat + 1;
  walk_fs_points([&](int q, int P, int i, int j, int nu, int nv, int) {
    // Tested before the identity is set, because a transom row has no unit diagonal at its start
    // and builds itself.
    if (transom_point(a, q)) {
      fsc_panel_edges_fd(a, q, P, nu);
      return;
    }
    set_diagonal(m, P, 1.0f);
    debug_line(a.lis, "b-element:", D, P, 1.0f);
    // Ring rows stay identity rows, so the solve hands their right-hand side through unchanged.
    // They have no difference points or metric either, as setup_finite_difference skips them.
    if (i == 1 || i == nu || j == 1 || j == nv) return;
    subtract_convection(m, a.lis, q, P, row_flow(a, P, q), true);
  });
}

void fsc_panel_edges_fd(const SetfscFdArgs& a, int q, int P, int nu) {
  const auto& L = grid.fs_edge_links;
  const int g = L(2, q), b = L(3, q), pp = L(4, q), d = L(5, q), e = L(6, q);
  // The last case stands for edge 4, which relies on check_model having refused codes outside 1 to
  // 4. On a sheet with nu = 20, edge 2 of coefficient 150 gives h = 130.
  const int h = g == 1 ? q + 1 : g == 2 ? q - nu : g == 3 ? q - 1 : q + nu;
  for (const int w : {b, pp}) {
    // The hull slopes -n_x/n_z and -n_y/n_z divide by this component.
    if (grid.nvec(3, w) == 0.0f)
      model_fault(a.lis, "The transom-edge record of coefficient " + std::to_string(q) +
                             " names the hull panel " + std::to_string(w) +
                             " with nz = 0; expected a hull panel with a vertical normal component.");
  }
  const SetfscFdArrays& m = *a.arrays;
  set_transom_edge({m.transom_wt, m.transom_x, m.transom_y, m.transom_z, m.transom_dzdx, m.transom_dzdy}, q, g, h, b,
                   pp, d, e);
  // The edge geometry is stored before this test, so it is available with waves as well.
  if (a.iwave_present) {
    set_diagonal(m, P, 1.0f);
    return;
  }
  // A zero start leaves the pure convection row -tau (W.grad), without the identity part of an
  // interior row.
  set_diagonal(m, P, 0.0f);
  subtract_convection(m, a.lis, q, P, row_flow(a, P, h), false);
}

void cmat_splines(int lis, const SetfscFdArgs& a) {
  const SetfscFdArrays& m = *a.arrays;
  fill(m.CMAT);
  debug_line(lis, "CMAT dimensions: ", m.ld_cmat, m.nfstot);
  const int kb = m.kb_cmat;
  walk_fs_points([&](int q, int P, int i, int j, int nu, int nv, int) {
    auto o = [&](int k) { return grid.spline_stencil(k, q) - q; };
    // With a zero right-hand side this row makes the ring coefficient equal to its neighbour at t.
    // A corner follows the i rule: (1, 1) is tied to (2, 1), whose own row ties it to (2, 2).
    auto edge = [&](int t) {
      band(m.CMAT, kb, P, P) = -1.0f;
      band(m.CMAT, kb, P, t) = 1.0f;
    };
    if (transom_point(a, q)) {
      const int g = grid.fs_edge_links(2, q);
      for (int k = 1; k <= 9; ++k)
        if (const int w = bs_edge_w0[k - 1][g - 1]; w > 1) band(m.CMAT, kb, P, P + o(k)) = static_cast<float>(w);
    } else if (i == 1) {
      edge(P + 1);
    } else if (i == nu) {
      edge(P - 1);
    } else if (j == 1) {
      edge(P + nu);
    } else if (j == nv) {
      edge(P - nu);
    } else {
      // These weights also add up to 64, so the right-hand side of the row must carry the same
      // factor, whereas ring rows are unscaled.
      for (int k = 1; k <= 9; ++k) band(m.CMAT, kb, P, P + o(k)) = static_cast<float>(bs_w0[k - 1]);
    }
  });
}

void SETFSC_FD(const SetfscFdArgs& a) {
  const SetfscFdArrays& m = *a.arrays;
  debug_line(a.lis, "Setting up free surface equations ...");
  check_model(a);
  if (forward_speed(a.SPEEDX)) {
    debug_line(a.lis, "Enter setup_finite_difference...");
    // Has to precede bmat_finite_difference, which reads the points, weights and metric written
    // here.
    setup_finite_difference(a);
    debug_line(a.lis, "Enter bmat_finite_difference...");
    bmat_finite_difference(a);
    debug_line(a.lis, "LU-decomposition...");
    factorise(a.lis, "BMAT", m.nfstot, m.BMAT, m.kb_bmat, m.ld_bmat, m.ipiv_bmat);
    factorise(a.lis, "BMAT2", m.nfstot, m.BMAT2, m.kb_bmat, m.ld_bmat, m.ipiv_bmat2);
  }
  debug_line(a.lis, "Enter cmat_splines...");
  cmat_splines(a.lis, a);
  factorise(a.lis, "CMAT", m.nfstot, m.CMAT, m.kb_cmat, m.ld_cmat, m.ipiv_cmat);
}

int fs_band_solve(FsBand which, std::span<float> x) {
  SolverArraysModule& m = arrays;
  const int n = m.nfstot, nrhs = 1;
  // Follows LAPACK's convention of minus the argument's position, the right-hand side being the
  // ninth argument of sgbtrs. A longer x is accepted and its tail left alone.
  if (static_cast<int>(x.size()) < n) return -9;
  const bool b = which != FsBand::CMAT;
  const int kb = b ? m.kb_bmat : m.kb_cmat, ld = b ? m.ld_bmat : m.ld_cmat;
  const FArray<float, 2>& f = which == FsBand::BMAT ? m.BMAT : which == FsBand::BMAT2 ? m.BMAT2 : m.CMAT;
  const FArray<int, 1>& p = which == FsBand::BMAT ? m.ipiv_bmat : which == FsBand::BMAT2 ? m.ipiv_bmat2 : m.ipiv_cmat;
  // LAPACK demands a leading dimension of at least 1 even for an empty system.
  const int ldb = n > 0 ? n : 1;
  int info = 0;
  // The final 1 is the length of the string "N", which Fortran expects as a hidden argument.
  sgbtrs_("N", &n, &kb, &kb, &nrhs, f.data(), &ld, p.data(), x.data(), &ldb, &info, 1);
  return info;
}

void kinfsc_cmat_solve(int lis, std::span<float> x) { checked_solve(lis, FsBand::CMAT, "KINFSC", x); }

void dynfsc_fd_solves(int lis, float SPEEDX, int multistep_flag, int rk_stage, std::span<float> x) {
  if (forward_speed(SPEEDX)) {
    // Stages 2 and 3 take the half-step matrix only while multistep_flag is 0; any other value of
    // the flag means the full step whatever rk_stage holds.
    const bool half = multistep_flag == 0 && (rk_stage == 2 || rk_stage == 3);
    checked_solve(lis, half ? FsBand::BMAT2 : FsBand::BMAT, "DYNFSC", x);
  }
  // Works on the result the first solve left in x, so the order matters: the convective system
  // gives the collocation values, and this solve turns them into spline coefficients. Without
  // forward speed x comes here unchanged.
  checked_solve(lis, FsBand::CMAT, "DYNFSC", x);
}

}  // namespace kelvo::solver
