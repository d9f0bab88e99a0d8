// SETFSC: the free-surface condition matrices in compressed rows, the transom-edge geometry, the
// factorisation of the three matrices and the solves and release of their handles.
#include "solver/flow/setfsc.hpp"

#include <algorithm>
#include <cmath>
#include <new>
#include <string>
#include <vector>

#include "panel_model/fs_points.hpp"
#include "panel_model/panel_model.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "solver/core/arrays.hpp"
#include "solver/core/arrays_detail.hpp"

namespace kelvo::solver {

// Builds one sparse row per free-surface coefficient, with three values for each stored entry, and
// factors the three matrices that share this pattern. SETFSC drives the work: assemble_fs_matrices
// fills the compressed rows, fs_elimination_order supplies the ordering, and one pattern analysis
// precedes the factorisation. The results stay in fs_matrices, where fs_dss_solve finds its
// handles, so a solve belongs between SETFSC and FS_DSS_RELEASE. Assembly also fills the
// transom-edge arrays as it meets transom rows.
FsMatricesModule fs_matrices;

namespace {

using panel_model::grid;
using panel_model::m33;

constexpr int kDebugUnit = 123;
using panel_model::kFreeSurfaceSheet;

// Horizontal steady relative flow at coefficient c along the parameter gradients:
// Wu = Wx du/dx + Wy du/dy, Wv = Wx dv/dx + Wy dv/dy with W = (fvx - bf_vx, fvy - bf_vy).
struct ParamFlow {
  float wu, wv;
};
// The result is a rate in the spline parameters, so a time step times wu or wv is a distance in u
// or v, as interior_row uses it.
ParamFlow param_flow(const SetfscArrays& m, int c) {
  const float wx = m.fvx(c) - m.bf_vx(c);
  const float wy = m.fvy(c) - m.bf_vy(c);
  const auto& G = grid.panel_tangents_inv;
  return {wx * G(m33(1, 1), c) + wy * G(m33(2, 1), c), wx * G(m33(1, 2), c) + wy * G(m33(2, 2), c)};
}

// Where a coefficient sits: its sheet, its grid indices, the sheet's extents and the global
// number before the sheet's first coefficient.
struct SheetPlace {
  // i and j count from 1 with i running fastest, so the coefficient is q0 + (j - 1) * nu + i.
  int sheet = 0, i = 0, j = 0, nu = 0, nv = 0, q0 = 0;
};

// The free-surface row of global coefficient g, 0 when g is not on a free-surface sheet.
int fs_row_of(int g) {
  // q0 counts the coefficients of all sheets passed, n0 only those on the free surface. With
  // sheets of 20 hull, 12 free-surface, 30 hull and 15 free-surface coefficients, g = 70 meets q0
  // = 62 and n0 = 12 and gives row 20. A g of 0 or beyond the last sheet falls through to 0.
  int q0 = 0, n0 = 0;
  for (int s = 1; s <= grid.npatch; ++s) {
    const int np = grid.NP1(s) * grid.NP2(s);
    const bool fs = grid.KP(s) == kFreeSurfaceSheet;
    if (g > q0 && g <= q0 + np) return fs ? n0 + g - q0 : 0;
    q0 += np;
    if (fs) n0 += np;
  }
  return 0;
}

// The entries of one row as they are written: a second write to a column replaces the first.
class RowBuffer {
 public:
  void clear() { n_ = 0; }
  void put(int col, float v1, float v2, float v3) {
    for (int k = 0; k < n_; ++k) {
      if (e_[k].col == col) {
        // The compressed row must name a column once, so a repeated column is overwritten and not
        // summed.
        e_[k] = {col, v1, v2, v3};
        return;
      }
    }
    e_[n_++] = {col, v1, v2, v3};
  }
  // Appends the row in ascending columns (counted from 1) to the compressed arrays.
  void flush(std::vector<int>& ja, std::vector<double> (&val)[3]) {
    // The three values move with their column, so one index into ja serves all three value arrays.
    std::sort(e_, e_ + n_, [](const Entry& a, const Entry& b) { return a.col < b.col; });
    for (int k = 0; k < n_; ++k) {
      ja.push_back(e_[k].col);
      val[0].push_back(static_cast<double>(e_[k].v[0]));
      val[1].push_back(static_cast<double>(e_[k].v[1]));
      val[2].push_back(static_cast<double>(e_[k].v[2]));
    }
  }

 private:
  struct Entry {
    int col;
    float v[3];
    // The array e_ needs a default constructor, which the other constructor would otherwise
    // suppress; n_ tells which entries are set.
    Entry() = default;
    Entry(int c, float a, float b, float d) : col(c), v{a, b, d} {}
  };
  // Nine slots match the spline stencil, the widest row written here. put does not check the
  // bound, so a wider row needs more slots and a larger cap in assemble_fs_matrices.
  Entry e_[9];
  int n_ = 0;
};

// Writes the three kinds of row: transom edge, sheet edge and interior. It keeps references to the
// arguments and the message lines, so both must outlive it.
class Assembly {
 public:
  Assembly(const SetfscArgs& a, std::vector<std::string>& message) : a_(a), message_(message) {}

  // The transom row of coefficient q (row n) at place p; false with the message lines set
  // when the record cannot be used.
  bool fsc_panel_edges(int q, int n, const SheetPlace& p, const int (&o)[9], RowBuffer& row) {
    const auto& L = grid.fs_edge_links;
    // g is the edge of the neighbouring panel where the transom point lies; b and pp are the two
    // hull panels that bracket it, with d the edge taken on b and e the edge taken on pp.
    const int g = L(2, q), b = L(3, q), pp = L(4, q), d = L(5, q), e = L(6, q);
    int ih = p.i, jh = p.j;
    // Steps to the neighbour across the edge: with i = 1, edge 1 leads to i = 2, which can own a
    // panel, while edge 3 leads to i = 0 and is refused below.
    switch (g) {
      case 1: ++ih; break;
      case 2: --jh; break;
      case 3: --ih; break;
      default: ++jh; break;
    }
    // The neighbour must own a panel: its flow, gradients and corners are used. Then the six
    // stencil entries of the edge (the coefficient's line and the neighbour's) lie in the sheet.
    if (ih < 2 || ih > p.nu - 1 || jh < 2 || jh > p.nv - 1)
      return fault(q, n, p, "the neighbour across edge " + std::to_string(g) +
                                " is not a panel of the sheet; expected an edge towards the sheet's panels");
    // The slopes in set_transom_edge divide by nz, so this check has to come before that call. A
    // refused record thus leaves the transom arrays of q unwritten.
    for (const int w : {b, pp}) {
      if (grid.nvec(3, w) == 0.0f)
        return fault(q, n, p, "the bracketing hull panel " + std::to_string(w) +
                                  " has nz = 0; expected a hull panel with a vertical normal component");
    }
    const int h = p.q0 + (jh - 1) * p.nu + ih;

    const SetfscArrays& m = *a_.arrays;
    set_transom_edge({m.transom_wt, m.transom_x, m.transom_y, m.transom_z, m.transom_dzdx, m.transom_dzdy}, q, g, h,
                     b, pp, d, e);

    const bool waves = (a_.iwave_calm && a_.NOMEGA > 0) || a_.iwave_present;
    const ParamFlow wh = param_flow(m, h);
    for (int k = 1; k <= 9; ++k) {
      const int w0 = bs_edge_w0[k - 1][g - 1];
      // An entry whose edge weight is at most 1 is left out of all three matrices, its convective
      // part included.
      if (w0 <= 1) continue;
      const float v0 = static_cast<float>(w0);
      const float conv = wh.wu * static_cast<float>(bs_edge_wu[k - 1][g - 1]) +
                         wh.wv * static_cast<float>(bs_edge_wv[k - 1][g - 1]);
      // With waves the first two matrices take the spline value at the edge, without them its
      // derivative along the relative flow at the neighbour h. The third matrix holds the value in
      // both cases.
      const float v12 = waves ? v0 : conv;
      row.put(n + o[k - 1], v12, v12, v0);
    }
    return true;
  }

  // The extrapolation row of row n towards row m (or the partner of q across the sheet edge).
  void edge_row(int q, int n, int m, RowBuffer& row) const {
    // m is the row next to n inside the sheet. It gives way to the partner only when INFBND is 0
    // and the partner lies on a free-surface sheet; for a partner elsewhere fs_row_of returns 0
    // and m stays.
    int t = m;
    if (a_.INFBND == 0) {
      int found = 0, partner = 0;
      panel_model::PANCON_PARTNER(q, found, partner);
      if (found == 1) {
        if (const int r = fs_row_of(partner); r > 0) t = r;
      }
    }
    // The row reads x(t) - x(n), so a zero right-hand side makes the two coefficients equal.
    row.put(n, -1.0f, -1.0f, -1.0f);
    row.put(t, 1.0f, 1.0f, 1.0f);
  }

  void interior_row(int q, int n, const int (&o)[9], RowBuffer& row) const {
    // The first matrix carries the convection over tau, the second over half of it, the third
    // none. With TSTEP = 0.2 that is 0.2 and 0.1 for ISCHEME 1, and 0.1 and 0.05 for any other
    // scheme.
    const float tau = a_.ISCHEME == 1 ? a_.TSTEP : a_.TSTEP / 2.0f;
    const ParamFlow w = param_flow(*a_.arrays, q);
    const float I = -tau * w.wu, J = -tau * w.wv;
    for (int k = 1; k <= 9; ++k) {
      const float w0 = static_cast<float>(bs_w0[k - 1]);
      const float wu = static_cast<float>(bs_wu[k - 1]), wv = static_cast<float>(bs_wv[k - 1]);
      const float m1 = w0 + I * wu + J * wv;
      const float m2 = w0 + (I * wu + J * wv) / 2.0f;
      row.put(n + o[k - 1], m1, m2, w0);
    }
  }

 private:
  bool fault(int q, int n, const SheetPlace& p, const std::string& what) {
    // The lines are only collected here; SETFSC puts them on the listing and stops. The constant
    // false lets a caller return the fault directly.
    message_ = {"ERROR: Error detected in SETFSC",
                "Transom-edge record of coefficient " + std::to_string(q) + " (free-surface row " +
                    std::to_string(n) + ", i = " + std::to_string(p.i) + ", j = " + std::to_string(p.j) +
                    " of sheet " + std::to_string(p.sheet) + ") in the panel-model file:",
                what + "."};
    return false;
  }

  const SetfscArgs& a_;
  std::vector<std::string>& message_;
};

bool fits(long long count, long long element_bytes, long long limit) {
  // Dividing the limit avoids a product that could overflow: 1000 bytes hold 125 elements of 8
  // bytes, so a count of 126 is refused.
  return count >= 0 && count <= limit / element_bytes;
}

void allocation_failure(int lis) {
  (void)(fio::Writer(lis, "*")).finish();
  free_text(lis, "ERROR: Detected in setfsc:");
  free_text(lis, "Can't Allocate required memory");
  (void)(fio::Writer(lis, "*")).finish();
  STOP_PROGRAM(0);
}

// The rows of the region i0..i1 x j0..j1 of a sheet of nu coefficients a line whose first
// row is n0 (0-based), in nested dissection.
void dissect(int n0, int nu, int i0, int i1, int j0, int j1, std::vector<int>& out) {
  const int wi = i1 - i0 + 1, wj = j1 - j0 + 1;
  if (wi <= 0 || wj <= 0) return;
  auto row = [&](int i, int j) { return n0 + (j - 1) * nu + (i - 1); };
  // Blocks of up to four rows are listed directly. This also ends the recursion before a split
  // could leave an empty half.
  if (wi * wj <= 4) {
    for (int j = j0; j <= j1; ++j)
      for (int i = i0; i <= i1; ++i) out.push_back(row(i, j));
    return;
  }
  // Cutting the longer side keeps the dividing line short. That line follows both halves, so where
  // rows couple only with adjacent lines neither half fills into the other. A strip of 5 x 1 comes
  // out as i = 1, 2, 4, 5, 3.
  if (wi >= wj) {
    const int m = (i0 + i1) / 2;
    dissect(n0, nu, i0, m - 1, j0, j1, out);
    dissect(n0, nu, m + 1, i1, j0, j1, out);
    for (int j = j0; j <= j1; ++j) out.push_back(row(m, j));
  } else {
    const int m = (j0 + j1) / 2;
    dissect(n0, nu, i0, i1, j0, m - 1, out);
    dissect(n0, nu, i0, i1, m + 1, j1, out);
    for (int i = i0; i <= i1; ++i) out.push_back(row(i, m));
  }
}

}  // namespace

SetfscArrays setfsc_arrays(SolverArraysModule& m) {
  return {.fvx = m.fvx, .fvy = m.fvy, .bf_vx = m.bf_vx, .bf_vy = m.bf_vy, .transom_wt = m.transom_wt,
          .transom_x = m.transom_x, .transom_y = m.transom_y, .transom_z = m.transom_z,
          .transom_dzdx = m.transom_dzdx, .transom_dzdy = m.transom_dzdy, .fs_entry_count = m.fs_entry_count};
}

// Lists each free-surface row once, counted from 0, sheet after sheet. n0 advances on free-surface
// sheets only, which keeps it in step with the row numbers of fs_row_of. Couplings across sheet
// edges are not considered; they affect the fill, not the validity of the order.
std::vector<int> fs_elimination_order() {
  std::vector<int> order;
  int n0 = 0;
  for (int s = 1; s <= grid.npatch; ++s) {
    if (grid.KP(s) != kFreeSurfaceSheet) continue;
    const int nu = grid.NP1(s), nv = grid.NP2(s);
    order.reserve(order.size() + static_cast<std::size_t>(nu) * nv);
    dissect(n0, nu, 1, nu, 1, nv, order);
    n0 += nu * nv;
  }
  return order;
}

void set_transom_edge(const TransomEdgeArrays& t, int q, int g, int h, int b, int pp, int d, int e) {
  const float yh = edge_midvalue(g, 2, h);
  const float xb = edge_midvalue(d, 1, b), yb = edge_midvalue(d, 2, b), zb = edge_midvalue(d, 3, b);
  const float xp = edge_midvalue(e, 1, pp), yp = edge_midvalue(e, 2, pp), zp = edge_midvalue(e, 3, pp);
  // E is the share of panel pp in a linear interpolation in y: yb = 1, yp = 3 and yh = 1.5 give E
  // = 0.25, so b counts for 0.75. Edges within 0.001 of each other in y would make the quotient
  // meaningless, and pp is then taken alone.
  const float E = std::fabs(yp - yb) > 0.001f ? std::fabs((yh - yb) / (yp - yb)) : 1.0f;
  const auto& nv = grid.nvec;
  t.wt(q) = E;
  t.x(q) = xp * E + xb * (1.0f - E);
  t.y(q) = yh;
  t.z(q) = zp * E + zb * (1.0f - E);
  // A surface z(x, y) with normal n has the slopes -nx / nz and -ny / nz, whichever way the normal
  // points: nx = 0.1 and nz = -0.9 give dz/dx = 0.111.
  t.dzdx(q) = -(nv(1, pp) / nv(3, pp)) * E - (nv(1, b) / nv(3, b)) * (1.0f - E);
  t.dzdy(q) = -(nv(2, pp) / nv(3, pp)) * E - (nv(2, b) / nv(3, b)) * (1.0f - E);
}

float edge_midvalue(int e, int a, int w) {
  // The corners are stored four to a component and edge 4 closes back to corner 1: e = 4 with a =
  // 3 averages entries 12 and 9.
  const int e2 = e % 4 + 1;
  return (grid.panel_corners((a - 1) * 4 + e, w) + grid.panel_corners((a - 1) * 4 + e2, w)) / 2.0f;
}

int assemble_fs_matrices(const SetfscArgs& a, long long max_array_bytes, FsMatrices& out,
                         std::vector<std::string>& message) {
  // Cleared first, so that an early return leaves empty matrices and no lines of an earlier call.
  out = {};
  message.clear();
  int nfstot = 0;
  for (int s = 1; s <= grid.npatch; ++s)
    if (grid.KP(s) == kFreeSurfaceSheet) nfstot += grid.NP1(s) * grid.NP2(s);
  // Nine entries a row is the upper bound. The product is formed in long long because 250 million
  // rows would already exceed a 32-bit int.
  const long long cap = 9LL * nfstot;
  if (!fits(nfstot + 1LL, sizeof(int), max_array_bytes) || !fits(cap, sizeof(double), max_array_bytes))
    return kFsNoMemory;

  std::vector<int> ia, ja;
  std::vector<double> val[3];
  try {
    // With the full bound reserved here, the push_backs of the row loop never reallocate, so
    // memory can run out only inside the two try blocks.
    ia.reserve(static_cast<std::size_t>(nfstot) + 1);
    ja.reserve(static_cast<std::size_t>(cap));
    for (auto& v : val) v.reserve(static_cast<std::size_t>(cap));
  } catch (const std::bad_alloc&) {
    return kFsNoMemory;
  }

  // At a SPEEDX of 0.1 or less the edge records are ignored and their coefficients get ordinary
  // edge or interior rows.
  const bool transoms = a.SPEEDX > 0.1f && a.ITRANSOM == 1;
  Assembly asm_rows(a, message);
  RowBuffer row;
  const bool assembled = panel_model::for_each_fs_point(grid, [&](const panel_model::FsPoint& f) {
    const int q = f.q, n = f.row;
    const SheetPlace p{f.sheet, f.i, f.j, f.nu, f.nv, f.q0};
    int o[9];
    // Offsets from q serve as offsets from row n too, because the rows of a sheet are numbered
    // consecutively like its coefficients.
    for (int k = 1; k <= 9; ++k) o[k - 1] = grid.spline_stencil(k, q) - q;
    row.clear();
    // The transom test comes first, since a coefficient with a record may also lie on the sheet
    // edge and would otherwise get an extrapolation row.
    if (transoms && grid.fs_edge_links(1, q) != 0) {
      if (!asm_rows.fsc_panel_edges(q, n, p, o, row)) return false;
    } else if (f.i == 1) {
      asm_rows.edge_row(q, n, n + 1, row);
    } else if (f.i == f.nu) {
      asm_rows.edge_row(q, n, n - 1, row);
    } else if (f.j == 1) {
      asm_rows.edge_row(q, n, n + f.nu, row);
    } else if (f.j == f.nv) {
      asm_rows.edge_row(q, n, n - f.nu, row);
    } else {
      asm_rows.interior_row(q, n, o, row);
    }
    // The row start is taken before the flush and counts from 1. Rows of 2 and 9 entries give 1
    // and 3, and the closing entry after the loop gives 12.
    ia.push_back(static_cast<int>(ja.size()) + 1);
    row.flush(ja, val);
    return true;
  });
  if (!assembled) return kFsModelFault;
  ia.push_back(static_cast<int>(ja.size()) + 1);

  const int nnz = static_cast<int>(ja.size());
  try {
    out.nfstot = nfstot;
    out.fs_nnz = nnz;
    out.fs_ia.resize(nfstot + 1);
    out.fs_ja.resize(nnz);
    out.fs_val1.resize(nnz);
    out.fs_val2.resize(nnz);
    out.fs_val3.resize(nnz);
  } catch (const std::bad_alloc&) {
    out = {};
    return kFsNoMemory;
  }
  std::copy(ia.begin(), ia.end(), out.fs_ia.data());
  std::copy(ja.begin(), ja.end(), out.fs_ja.data());
  std::copy(val[0].begin(), val[0].end(), out.fs_val1.data());
  std::copy(val[1].begin(), val[1].end(), out.fs_val2.data());
  std::copy(val[2].begin(), val[2].end(), out.fs_val3.data());
  return kFsAssembled;
}

void SETFSC(const SetfscArgs& a) {
  {
    fio::Writer w(kDebugUnit, "*");
    w << std::string_view("Setting up free surface equations ...");
    if (w.finish() != 0) debug_write_error(a.lis);
  }
  FsMatricesModule& fm = fs_matrices;
  std::vector<std::string> message;
  const int st = assemble_fs_matrices(a, fm.max_array_bytes, fm.m, message);
  if (st == kFsNoMemory) allocation_failure(a.lis);
  if (st == kFsModelFault) {
    for (const auto& l : message) free_text(a.lis, l);
    STOP_PROGRAM(0);
  }
  // Published only once assembly has succeeded, as both failures above end the run.
  a.arrays->fs_entry_count = fm.m.fs_nnz;

  FsDssHandles& hd = fm.FS_DSS_HANDLES;
  // These spans view the stored matrices without copying, so fm.m must not be resized while they
  // are in use.
  const std::span<const int> ia(fm.m.fs_ia.data(), static_cast<std::size_t>(fm.m.nfstot) + 1);
  const std::span<const int> ja(fm.m.fs_ja.data(), static_cast<std::size_t>(fm.m.fs_nnz));
  const std::vector<int> order = fs_elimination_order();
  // The default leaves the choice to the solver layer: the band LU for a small free surface.
  const sparse::Library lib =
      a.library == sparse::kDefaultLibrary ? sparse::library_for(fm.m.nfstot, ia, ja, 1) : a.library;
  // One analysis is enough because the three value sets share ia and ja.
  if (const int code = sparse::RowPattern::analyse(lib, fm.m.nfstot, ia, ja, 1, hd.pattern, order); code != 0)
    fs_dss_error(a.lis, code, lib);
  const auto nnz = static_cast<std::size_t>(fm.m.fs_nnz);
  const std::span<const double> values[3] = {{fm.m.fs_val1.data(), nnz}, {fm.m.fs_val2.data(), nnz},
                                             {fm.m.fs_val3.data(), nnz}};
  if (const int code = sparse::SparseLu::factor_each(hd.pattern, hd.H, values); code != 0)
    fs_dss_error(a.lis, code, lib);
}

int fs_dss_solve(int h, std::span<double> x) {
  // h counts from 1 and the handles from 0. Any other h returns kInvalid and leaves x untouched.
  if (h < 1 || h > 3) return sparse::kInvalid;
  return fs_matrices.FS_DSS_HANDLES.H[h - 1].solve(x);
}

int fs_dss_solve(int h, std::span<double> x, int nrhs) {
  if (h < 1 || h > 3) return sparse::kInvalid;
  return fs_matrices.FS_DSS_HANDLES.H[h - 1].solve(x, nrhs);
}

sparse::Library fs_dss_library() {
  // There is no pattern before SETFSC or after the release, and the default library is reported
  // then.
  const auto& pattern = fs_matrices.FS_DSS_HANDLES.pattern;
  return pattern ? pattern->library() : sparse::kDefaultLibrary;
}

std::string fs_dss_solver_text(int code, sparse::Library lib) {
  return "Error code " + std::to_string(code) + " is that of " + sparse::library_name(lib) +
         ", the sparse solver of this build";
}

void fs_dss_error(int lis, int code, sparse::Library lib) {
  {
    fio::Writer w(lis, "*");
    // This wording is fixed whichever library ran; the second line names the one the code belongs
    // to.
    w << std::string_view("MKL_DSS Solver returned error code ") << code;
    (void)w.finish();
  }
  fio::Writer w(lis, "*");
  w << fs_dss_solver_text(code, lib);
  (void)w.finish();
  STOP_PROGRAM(0);
}

void FS_DSS_RELEASE(int lis) {
  FsMatricesModule& fm = fs_matrices;
  // The factors go before the pattern they were built on, and the matrices last. max_array_bytes
  // is kept, so a later SETFSC works under the same limit.
  for (auto& h : fm.FS_DSS_HANDLES.H)
    if (const int code = h.release(); code != 0) fs_dss_error(lis, code);
  fm.FS_DSS_HANDLES.pattern.reset();
  fm.m = {};
}

}  // namespace kelvo::solver
