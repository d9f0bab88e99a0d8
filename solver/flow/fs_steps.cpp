// KINFSC and DYNFSC: the kinematic and dynamic free-surface condition steps of a pass.
#include "solver/flow/fs_steps.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>

#include "panel_model/fs_filter.hpp"
#include "panel_model/fs_points.hpp"
#include "panel_model/kinematics.hpp"
#include "panel_model/panel_model.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "platform/team.hpp"
#include "solver/flow/setfsc_fd.hpp"
#include "solver/core/arrays.hpp"
#include "solver/flow/setfsc.hpp"

namespace kelvo::solver {

FsStepsModule fs_steps;

float FsStepSources::transom_value(int q, bool anti, float, const FsStepArrays& m) const {
  return anti ? 0.0f : m.transom_z(q);
}

namespace {

using panel_model::grid;
using panel_model::m33;
using V2 = std::array<float, 2>;
using V3 = std::array<float, 3>;

using panel_model::kFreeSurfaceSheet;
const FsStepSources kCalm;

float dot2(V2 a, V2 b) { return a[0] * b[0] + a[1] * b[1]; }
V2 add(V2 a, V2 b) { return {a[0] + b[0], a[1] + b[1]}; }

// (x, y) turned by the yaw angle psi. A pass turns by the yaw angles of two levels only: their
// cosines and sines are kept, by every thread that turns rows for itself.
V2 rotate_xy(V2 v, float psi) {
  thread_local FsStepsModule::Turns turns;
  const FsStepsModule::Turn* t = nullptr;
  for (const auto& k : turns.turn)
    if (k.set && std::bit_cast<std::uint32_t>(k.angle) == std::bit_cast<std::uint32_t>(psi)) t = &k;
  if (!t) {
    auto& k = turns.turn[static_cast<std::size_t>(turns.next)];
    turns.next = 1 - turns.next;
    k = {true, psi, std::cos(psi), std::sin(psi)};
    t = &k;
  }
  const float c = t->c, s = t->s;
  return {v[0] * c + v[1] * s, v[1] * c - v[0] * s};
}

const FsStepSources& src(const FsStepArgs& a) { return a.sources ? *a.sources : kCalm; }
float mode_vel(const FsStepArgs& a, int k) { return a.fs_mode_vel ? (*a.fs_mode_vel)(k) : 0.0f; }
bool half_model(const FsStepArgs& a) { return a.arrays->isym != 0 && a.arrays->ntota == a.arrays->ntot; }

// Whether the rows of a pass may run on several threads: every source operation they call
// answers from its arguments and stored values alone (the input components of model 0 and the
// stored quantities; no propellers). The transom rows are taken on the caller in any case.
bool rows_shareable(const FsStepArgs& a) {
  const FsStepSources& w = src(a);
  return w.prop_count == 0 && (!w.present || w.model == 0);
}

// The threads the sweeps of a pass share: the stage's team when the rows may be shared, else
// the caller alone.
int pass_threads(const FsStepArgs& a) { return rows_shareable(a) ? team::stage_threads() : 1; }

// Raw views of the arrays the right-hand side sweeps read per coefficient: the hot loops index
// contiguous memory directly instead of through the bounds of the a.arrays-> A view of an empty
// array (the antisymmetric arrays of a full model) is never read.
// Element q (from 1) of a one-dimensional array.
template <class T>
struct Line {
  T* p;
  T& operator()(int q) const { return p[q - 1]; }
};
template <class T>
Line<T> line(FArray<T, 1>& a) {
  return {a.empty() ? nullptr : a.data() + a.offset_of(a.lbound(1))};
}
template <class T>
Line<const T> read_line(const FArray<T, 1>& a) {
  return {a.empty() ? nullptr : a.data() + a.offset_of(a.lbound(1))};
}
// Element (i, q) of a two-dimensional array whose columns q (from 1) are contiguous.
template <class T>
struct Columns {
  T* p;
  std::ptrdiff_t ld;
  long lo;
  T& operator()(long i, int q) const { return p[(q - 1) * ld + (i - lo)]; }
};
template <class T>
Columns<T> columns(FArray<T, 2>& a) {
  return {a.empty() ? nullptr : a.data() + a.offset_of(a.lbound(1), a.lbound(2)), a.extent(1), a.lbound(1)};
}
template <class T>
Columns<const T> read_columns(const FArray<T, 2>& a) {
  return {a.empty() ? nullptr : a.data() + a.offset_of(a.lbound(1), a.lbound(2)), a.extent(1), a.lbound(1)};
}

// What the symmetric row of a coefficient hands the antisymmetric one: the gradients of both
// problems, the antisymmetric nonlinear term and, in the dynamic step, its incident residual.
struct RowCarry {
  float gx = 0, gy = 0, gax = 0, gay = 0;
  float na = 0, ra = 0;
};

// body(b, e) for the items b .. e - 1 of a list on up to `threads` threads: the list cut into one
// stretch a thread of about equal unknowns (before[i]: the unknowns of the items before item i,
// the total last), thread k taking stretch k in every call, so that the threads write apart from
// one another and find the arrays of their stretch in their caches from the call before.
template <class Body>
void share_stretches(int threads, const std::vector<long>& before, Body&& body) {
  const long n = static_cast<long>(before.size()) - 1;
  if (n <= 0) return;
  const int t = threads > 1 && n >= 2 ? team::available(threads) : 1;
  if (t <= 1) {
    body(0L, n);
    return;
  }
  const long total = before.back();
  team::share(t, [&](int k, int pieces) {
    const auto start = [&](long j) {
      if (j >= pieces) return n;
      const long want = total * j / pieces;
      return std::min(n, static_cast<long>(std::lower_bound(before.begin(), before.end(), want) - before.begin()));
    };
    const long b = start(k), e = start(k + 1);
    if (b < e) body(b, e);
  });
}

// The stencil runs of the grid, built again only when the sheet table or the build of the
// grid's stencils has changed since the last step.
const FsStepsModule::StencilPlan& stencil_plan() {
  FsStepsModule::StencilPlan& p = fs_steps.plan;
  bool same = p.ntot >= 0 && grid.stencil_build != 0 && p.stencil_build == grid.stencil_build &&
              p.sheets.size() == 3 * static_cast<std::size_t>(std::max(grid.npatch, 0));
  for (int s = 1; same && s <= grid.npatch; ++s) {
    const auto z = static_cast<std::size_t>(3 * (s - 1));
    same = p.sheets[z] == grid.NP1(s) && p.sheets[z + 1] == grid.NP2(s) && p.sheets[z + 2] == grid.KP(s);
  }
  if (same) return p;
  p.stencil_build = grid.stencil_build;
  p.sheets.clear();
  p.all.clear();
  p.free_surface.clear();
  int q = 0;
  for (int s = 1; s <= grid.npatch; ++s) {
    const int np = grid.NP1(s) * grid.NP2(s);
    p.sheets.insert(p.sheets.end(), {grid.NP1(s), grid.NP2(s), grid.KP(s)});
    if (np > 0) {
      panel_model::append_stencil_runs(q + 1, q + np, grid.spline_stencil, grid.indom, p.all);
      if (grid.KP(s) == kFreeSurfaceSheet)
        panel_model::append_stencil_runs(q + 1, q + np, grid.spline_stencil, grid.indom, p.free_surface);
    }
    q += np;
  }
  p.ntot = q;
  // The gradients are walked only where all nine stencil entries lie in the grid: the border
  // ring of a sheet has entries 0, and its rows take no gradient.
  std::erase_if(p.free_surface, [q](const panel_model::StencilRun& r) {
    return std::ranges::any_of(r.offset, [&](int d) { return r.first + d < 1 || r.first + r.count - 1 + d > q; });
  });
  p.lines.clear();
  p.lines_before.assign(1, 0);
  panel_model::for_each_fs_point(grid, [&](const panel_model::FsPoint& f) {
    if (f.i != 1) return;
    p.lines.push_back({f.q, f.row, f.nu, f.j == 1 || f.j == f.nv});
    p.lines_before.push_back(p.lines_before.back() + f.nu);
  });
  return p;
}

// The gradients (x, y) of one stencil run from the derivative sums of the walk, term k after
// term k - 1, for the spline c and, with both, the spline ca (both problems of a half
// model share the walk and the parameter gradients); c and ca: level 4 of the run's first
// coefficient, the coefficients step (step_a) apart; G: the parameter gradients of the run's
// first coefficient, ld apart.
template <bool both, std::size_t... K>
void gradient_run(const float* __restrict c, const float* __restrict ca, std::ptrdiff_t step, std::ptrdiff_t step_a,
                  const std::array<int, 9>& offset, int count, const float* __restrict G, std::ptrdiff_t ld,
                  float* __restrict gx, float* __restrict gy, float* __restrict gxa, float* __restrict gya,
                  std::index_sequence<K...>) {
  const std::ptrdiff_t d[9] = {offset[K] * step...};
  [[maybe_unused]] const std::ptrdiff_t da[9] = {offset[K] * step_a...};
  for (int i = 0; i < count; ++i, c += step, ca += both ? step_a : 0) {
    float gu = 0, gv = 0;
    ((gu += static_cast<float>(bs_wu[K]) * c[d[K]], gv += static_cast<float>(bs_wv[K]) * c[d[K]]), ...);
    const float* g = G + i * ld;  // g[m33(r, c) - 1]: element (r, c)
    const float g11 = g[m33(1, 1) - 1], g12 = g[m33(1, 2) - 1], g21 = g[m33(2, 1) - 1], g22 = g[m33(2, 2) - 1];
    gx[i] = g11 * gu + g12 * gv;
    gy[i] = g21 * gu + g22 * gv;
    if constexpr (both) {
      float hu = 0, hv = 0;
      ((hu += static_cast<float>(bs_wu[K]) * ca[da[K]], hv += static_cast<float>(bs_wv[K]) * ca[da[K]]), ...);
      gxa[i] = g11 * hu + g12 * hv;
      gya[i] = g21 * hu + g22 * hv;
    }
  }
}

// Level 4 of the spline coefficients that the gradients of a sweep walk: of coef and, on a half
// model, of coef_a (layout (3:5, ntot)), read where they stand.
struct GradientLevels {
  const float *c4, *ca4;          // level 4 of coefficient 1
  std::ptrdiff_t step, step_a;    // from one coefficient to the next
};

GradientLevels gradient_levels(const FsStepsModule::StencilPlan& p, const FArray<float, 2>& coef,
                               const FArray<float, 2>& coef_a, bool half) {
  FsStepsModule& ws = fs_steps;
  const auto nt = static_cast<std::size_t>(p.ntot);
  for (auto* v : {&ws.gx, &ws.gy, &ws.gx_a, &ws.gy_a})
    if (v->size() != nt) v->assign(nt, 0.0f);
  const float* c4 = coef.data() + coef.offset_of(4, 1);
  const auto step = static_cast<std::ptrdiff_t>(coef.extent(1));
  if (!half) return {c4, c4, step, step};
  return {c4, coef_a.data() + coef_a.offset_of(4, 1), step, static_cast<std::ptrdiff_t>(coef_a.extent(1))};
}

// The gradients (x, y) of the levels at the free-surface coefficients q_lo .. q_hi into gx, gy
// (gx_a, gy_a): the parameter derivatives by the nine-point walk of the stencil, in its order,
// turned by the parameter gradients of the panel.
void surface_gradients(const FsStepsModule::StencilPlan& p, const GradientLevels& lv, bool half, int q_lo, int q_hi) {
  FsStepsModule& ws = fs_steps;
  const auto& G = grid.panel_tangents_inv;
  const float* g0 = G.data() + G.offset_of(1, 1);
  const std::ptrdiff_t ld = G.extent(1);
  auto r = std::partition_point(p.free_surface.begin(), p.free_surface.end(),
                                [&](const panel_model::StencilRun& x) { return x.first + x.count - 1 < q_lo; });
  for (; r != p.free_surface.end() && r->first <= q_hi; ++r) {
    const int first = std::max(r->first, q_lo), count = std::min(r->first + r->count - 1, q_hi) - first + 1;
    const auto z = static_cast<std::size_t>(first - 1);
    const float* c = lv.c4 + static_cast<std::ptrdiff_t>(z) * lv.step;
    const float* ca = lv.ca4 + static_cast<std::ptrdiff_t>(z) * lv.step_a;
    const float* Gr = g0 + static_cast<std::ptrdiff_t>(z) * ld;
    float *gx = ws.gx.data() + z, *gy = ws.gy.data() + z, *gxa = ws.gx_a.data() + z, *gya = ws.gy_a.data() + z;
    constexpr auto terms = std::make_index_sequence<9>{};
    if (half) gradient_run<true>(c, ca, lv.step, lv.step_a, r->offset, count, Gr, ld, gx, gy, gxa, gya, terms);
    else gradient_run<false>(c, ca, lv.step, lv.step_a, r->offset, count, Gr, ld, gx, gy, gxa, gya, terms);
  }
}

// Where the rows find the gradients of the step's splines, which each stretch of the sweep
// computes for its own coefficients before its rows.
struct GradientWalk {
  const float *gx, *gy, *gx_a, *gy_a;  // gx_a, gy_a: nullptr when not a half model
  bool half;
  const FsStepsModule::StencilPlan* plan;
  GradientLevels levels;
  void operator()(int q_lo, int q_hi) const { surface_gradients(*plan, levels, half, q_lo, q_hi); }
};

// The walk of the gradients of level 4 of coef and, on a half model, of coef_a for the rows of
// a sweep.
GradientWalk gradient_walk(const FsStepArgs& a, const FArray<float, 2>& coef, const FArray<float, 2>& coef_a) {
  FsStepsModule& ws = fs_steps;
  const bool half = half_model(a);
  const FsStepsModule::StencilPlan& p = stencil_plan();
  const GradientLevels levels = gradient_levels(p, coef, coef_a, half);
  return {ws.gx.data(), ws.gy.data(), half ? ws.gx_a.data() : nullptr, half ? ws.gy_a.data() : nullptr, half, &p,
          levels};
}

// The gradients at coefficient q of the splines of the walk into the carry of the rows (the
// symmetric row reads them, the antisymmetric one takes them from the carry).
void store_gradients(const GradientWalk& g, int q, RowCarry& c) {
  const auto z = static_cast<std::size_t>(q - 1);
  c.gx = g.gx[z];
  c.gy = g.gy[z];
  if (g.gx_a) {
    c.gax = g.gx_a[z];
    c.gay = g.gy_a[z];
  }
}

V3 point(int e) {
  const auto& P = panel_model::kinematics.xct_pos;
  return {P(1, e), P(2, e), P(3, e)};
}

// Walks the free-surface sheets line by line: f(q, n, border) for every coefficient, the lines
// shared by `threads` (f writes only what belongs to its coefficient), each stretch of lines
// starting with before(q_lo, q_hi) for the coefficients it holds.
template <class F, class Before = void (*)(int, int)>
void sweep(int threads, F&& f, const Before& before = [](int, int) {}) {
  const FsStepsModule::StencilPlan& p = stencil_plan();
  share_stretches(threads, p.lines_before, [&](long b, long e) {
    const FsStepsModule::SheetLine& last = p.lines[static_cast<std::size_t>(e - 1)];
    before(p.lines[static_cast<std::size_t>(b)].q, last.q + last.nu - 1);
    for (long k = b; k < e; ++k) {
      const FsStepsModule::SheetLine& l = p.lines[static_cast<std::size_t>(k)];
      for (int i = 0; i < l.nu; ++i) f(l.q + i, l.row + i, l.border || i == 0 || i == l.nu - 1);
    }
  });
}

// f(q_lo, q_hi, kind) for the unknowns of every sheet of the grid (kind its KP): those of the
// free-surface sheets line by line in the stretches of the sweeps, each on the thread that sweeps
// it, the others a sheet at a time on the caller.
template <class F>
void by_stretches(int threads, F&& f) {
  int q = 0;
  for (int s = 1; s <= grid.npatch; ++s) {
    const int np = grid.NP1(s) * grid.NP2(s), kind = grid.KP(s);
    if (kind != kFreeSurfaceSheet && np > 0) f(q + 1, q + np, kind);
    q += np;
  }
  const FsStepsModule::StencilPlan& p = stencil_plan();
  share_stretches(threads, p.lines_before, [&](long b, long e) {
    for (long k = b; k < e; ++k) {
      const FsStepsModule::SheetLine& l = p.lines[static_cast<std::size_t>(k)];
      f(l.q, l.q + l.nu - 1, kFreeSurfaceSheet);
    }
  });
}

// The steady frame and body velocities by coefficient.
struct FlowLines {
  Line<const float> fvx, fvy, bf_vx, bf_vy;
};
FlowLines flow_lines(const FsStepArgs& a) {
  return {read_line(a.arrays->fvx), read_line(a.arrays->fvy), read_line(a.arrays->bf_vx), read_line(a.arrays->bf_vy)};
}

// Whether coefficient q takes the transom value: a transom edge at speed.
struct TransomEdges {
  Columns<const int> links;
  bool on;
  bool operator()(int q) const { return on && links(1, q) != 0; }
};
TransomEdges transom_edges(const FsStepArgs& a) {
  return {read_columns(grid.fs_edge_links), a.SPEEDX > 0.1f && a.ITRANSOM == 1};
}

// Walks the free-surface coefficients with the row of the symmetric problem and, on a half
// model, the row of the antisymmetric one right after it: row<anti, half>(problem, q, n,
// transom, border, carry), the gradients of the walk computed stretch by stretch.
template <class Row, class Problem>
void sweep_rows(const FsStepArgs& a, bool half, Row&& row, const Problem& sym, const Problem& asym,
                const GradientWalk& walk) {
  const TransomEdges transom_edge = transom_edges(a);
  const int threads = pass_threads(a);
  // with several threads the transom rows follow on the caller, in the order of the walk
  const bool transom_after = threads > 1 && transom_edge.on;
  auto rows_of = [&](int q, int n, bool transom, bool border) {
    RowCarry carry;
    if (half) {
      row.template operator()<false, true>(sym, q, n, transom, border, carry);
      row.template operator()<true, true>(asym, q, n, transom, border, carry);
    } else {
      row.template operator()<false, false>(sym, q, n, transom, border, carry);
    }
  };
  auto one = [&](int q, int n, bool border) {
    const bool transom = transom_edge(q);
    if (!(transom && transom_after)) rows_of(q, n, transom, border);
  };
  sweep(threads, one, walk);
  if (!transom_after) return;
  sweep(1, [&](int q, int n, bool border) {
    if (transom_edge(q)) rows_of(q, n, true, border);
  });
}

void size_workspace(const FsStepArgs& a) {
  FsStepsModule& w = fs_steps;
  const auto nt = static_cast<std::size_t>(a.arrays->ntot);
  for (auto* v : {&w.sxs, &w.sys, &w.sxa, &w.sya}) {
    // every entry a step reads it writes first in the same call: zeros only when sized
    if (v->size() != nt) v->assign(nt, 0.0f);
  }
  if (w.x.size() < static_cast<std::size_t>(a.arrays->nfstot)) w.x.resize(static_cast<std::size_t>(a.arrays->nfstot));
}

// Solves the rows 1..nfstot of known, and of known_a when given (the other half's), with
// handle h in place, both in one pass over the factors; a failure stops the run.
void solve_rows(const FsStepArgs& a, int h, FArray<float, 1>& known, FArray<float, 1>* known_a = nullptr) {
  auto& x = fs_steps.x;
  const int nfs = a.arrays->nfstot;
  const int nrhs = known_a != nullptr ? 2 : 1;
  x.resize(static_cast<std::size_t>(nfs) * nrhs);
  for (int c = 0; c < nrhs; ++c) {
    const FArray<float, 1>& k = c == 0 ? known : *known_a;
    double* xc = x.data() + static_cast<std::size_t>(c) * nfs;
    for (int n = 1; n <= nfs; ++n) xc[n - 1] = k(n);
  }
  if (const int code = fs_dss_solve(h, std::span<double>(x.data(), x.size()), nrhs); code != 0) {
    {
      fio::Writer w(a.lis, "*");
      w << std::string_view("MKL_DSS Solver returned error code ") << code;
      (void)w.finish();
    }
    fio::Writer w(a.lis, "*");
    w << fs_dss_solver_text(code);
    (void)w.finish();
    STOP_PROGRAM(1);
  }
  for (int c = 0; c < nrhs; ++c) {
    FArray<float, 1>& k = c == 0 ? known : *known_a;
    const double* xc = x.data() + static_cast<std::size_t>(c) * nfs;
    for (int n = 1; n <= nfs; ++n) k(n) = static_cast<float>(xc[n - 1]);
  }
}

// Files the solution by free-surface row into sol by global number (0 on hull sheets) and
// smooths every free-surface sheet on filter steps.
void file_solution(const FsStepArgs& a, const FArray<float, 1>& known, FArray<float, 1>& sol) {
  int q = 0, n = 0, k = 0;
  for (int s = 1; s <= grid.npatch; ++s) {
    const int nu = grid.NP1(s), nv = grid.NP2(s), np = nu * nv;
    if (grid.KP(s) != kFreeSurfaceSheet) {
      for (int m = 1; m <= np; ++m) sol(q + m) = 0.0f;
      q += np;
      continue;
    }
    for (int m = 1; m <= np; ++m) sol(q + m) = known(n + m);
    ++k;
    if (a.filter_step_flag == 1) panel_model::filter_free_surface_sheet(a.lis, a.arrays->fs_filter, k, q, nu, nv, sol);
    q += np;
    n += np;
  }
}

// The values at the collocation points of the coefficients sol at the unknowns q_lo .. q_hi into
// known.
void collocate(const FsStepsModule::StencilPlan& p, const FArray<float, 1>& sol, FArray<float, 1>& known, int q_lo,
               int q_hi) {
  auto r = std::partition_point(p.all.begin(), p.all.end(),
                                [&](const panel_model::StencilRun& x) { return x.first + x.count - 1 < q_lo; });
  for (; r != p.all.end() && r->first <= q_hi; ++r) {
    panel_model::StencilRun c = *r;
    c.first = std::max(r->first, q_lo);
    c.count = std::min(r->first + r->count - 1, q_hi) - c.first + 1;
    panel_model::SPLINE_AT_COLLOCATION(std::span(&c, 1), read_line(sol).p, line(known).p);
  }
}

// The solutions of both halves (known_a null on a full model) filed into sol and sol_a, then,
// stretch by stretch, the values at the collocation points into known and known_a and
// level(q_lo, q_hi, kind) with them.
template <class Level>
void file_and_collocate(const FsStepArgs& a, int threads, FArray<float, 1>& known, FArray<float, 1>& sol,
                        FArray<float, 1>* known_a, FArray<float, 1>* sol_a, Level&& level) {
  file_solution(a, known, sol);
  if (known_a) file_solution(a, *known_a, *sol_a);
  const FsStepsModule::StencilPlan& p = stencil_plan();
  by_stretches(threads, [&](int q_lo, int q_hi, int kind) {
    collocate(p, sol, known, q_lo, q_hi);
    if (known_a) collocate(p, *sol_a, *known_a, q_lo, q_hi);
    level(q_lo, q_hi, kind);
  });
}

// Where a pass files its new level 5: the values at the collocation points (known) and the
// coefficients (sol) of each half, on the free-surface sheets only or on every sheet.
struct NewLevels {
  FArray<float, 2>*known, *sol, *known_a, *sol_a;
  bool free_surface_only;
};

// The solutions of both halves filed, their values at the collocation points formed and level 5
// of the pass's histories written, stretch by stretch.
void collocate_to_levels(const FsStepArgs& a, int threads, const NewLevels& to) {
  const bool both = half_model(a);
  const Columns<float> kv = columns(*to.known), sv = columns(*to.sol);
  const Columns<float> kva = columns(*to.known_a), sva = columns(*to.sol_a);
  const Line<const float> k_in = read_line(a.arrays->bvp_known), s_in = read_line(a.arrays->bvp_sol);
  const Line<const float> ka_in = read_line(a.arrays->bvp_known_asym), sa_in = read_line(a.arrays->bvp_sol_asym);
  file_and_collocate(a, threads, a.arrays->bvp_known, a.arrays->bvp_sol, both ? &a.arrays->bvp_known_asym : nullptr,
                     both ? &a.arrays->bvp_sol_asym : nullptr, [&](int q_lo, int q_hi, int kind) {
                       if (to.free_surface_only && kind == panel_model::kHullSheet) return;
                       for (int q = q_lo; q <= q_hi; ++q) {
                         kv(5, q) = k_in(q);
                         sv(5, q) = s_in(q);
                         if (both) {
                           kva(5, q) = ka_in(q);
                           sva(5, q) = sa_in(q);
                         }
                       }
                     });
}

// ---------------------------------------------------------------- kinematic step

// Incident quantities at P (entry q) and P' (entry q + ntot) of the nonlinear terms.
struct IncidentPair {
  V2 up, um, sp, sm;
};
IncidentPair incident_pair(const FsStepArgs& a, int q) {
  const FsStepSources& w = src(a);
  const FsStepsModule& ws = fs_steps;
  const int nt = a.arrays->ntot;
  IncidentPair r{};
  if (!w.present) return r;  // no incident wave: every incident quantity is 0
  const auto z = static_cast<std::size_t>(q - 1);
  const float psi = a.arrays->sdis(5, 6);
  if (w.model == 0) {
    const V3 p = point(q);
    const V3 u = w.lin_uvw(p[0], p[1], p[2], a.t);
    r.up = rotate_xy({u[0], u[1]}, psi);
    if (half_model(a)) {
      const V3 pm = point(q + nt);
      const V3 um = w.lin_uvw(pm[0], pm[1], pm[2], a.t);
      r.um = rotate_xy({um[0], um[1]}, psi);
    }
    // the slopes at P and P' in the axes of the velocities they meet (those of the model)
    r.sp = {ws.sxs[z] + ws.sxa[z], ws.sys[z] + ws.sya[z]};
    r.sm = {ws.sxs[z] - ws.sxa[z], ws.sys[z] - ws.sya[z]};
  } else {
    const V3 u = w.stored_vel(q);
    r.up = {u[0], u[1]};
    r.sp = w.stored_slope(q);
    if (half_model(a)) {
      const V3 um = w.stored_vel(q + nt);
      r.um = {um[0], um[1]};
      r.sm = w.stored_slope(q + nt);
    }
  }
  return r;
}

// The horizontal velocity (x, y) of level 5 of a velocity array (1:5, 3, ntot) by coefficient.
struct Level5Velocity {
  const float* p;  // element (5, 1, 1)
  std::ptrdiff_t ldc, ldq;
  V2 operator()(int q) const {
    const float* e = p + (q - 1) * ldq;
    return {e[0], e[ldc]};
  }
};
Level5Velocity level5_velocity(const FArray<float, 3>& v) {
  if (v.empty()) return {nullptr, 0, 0};
  return {v.data() + v.offset_of(5, v.lbound(2), v.lbound(3)), v.extent(1), v.extent(1) * v.extent(2)};
}

// KINFSC_NONLIN: {symmetric, antisymmetric} convective nonlinear term of options 2 and 3, with
// the velocities of both problems.
V2 KINFSC_NONLIN(const FsStepArgs& a, int q, const RowCarry& c, const Level5Velocity& vel, const Level5Velocity& vel_a) {
  const IncidentPair u = incident_pair(a, q);
  const V2 v = vel(q);
  if (!half_model(a)) {
    const float n = -dot2(add(v, u.up), add({c.gx, c.gy}, u.sp));
    return {n, 0};
  }
  const V2 va = vel_a(q);
  const V2 vp = add(v, va), vm = {v[0] - va[0], va[1] - v[1]};
  const V2 gp = {c.gx + c.gax, c.gy + c.gay};
  const V2 gm = {c.gx - c.gax, c.gay - c.gy};
  const float tp = dot2(add(vp, u.up), add(gp, u.sp)), tm = dot2(add(vm, u.um), add(gm, u.sm));
  return {-(tp + tm) / 2, -(tp - tm) / 2};
}

// KINFSC_NONLIN45 and KINFSC_NONLIN45_ASYM: {symmetric, antisymmetric} incident-wave term of
// options 4 and 5.
V2 KINFSC_NONLIN45(const FsStepArgs& a, int q) {
  const FsStepSources& w = src(a);
  if (!w.present) return {0, 0};
  const IncidentPair u = incident_pair(a, q);
  const bool half = half_model(a);
  if (w.model != 6 && w.model != 7 && w.model != -6 && w.model != -7) {
    if (!half) return {-dot2(u.up, u.sp), 0};
    const float tp = dot2(u.up, u.sp), tm = dot2(u.um, u.sm);
    return {-(tp + tm) / 2, -(tp - tm) / 2};
  }
  // The extreme and stream-function waves: at a point X with stored incident elevation eta_X,
  // -U2 . S + U2z - (U1z - U1 . S), U1 the wave's velocity at the incident surface and U2 at the
  // disturbed surface of the previous pass; a half model takes the parts even and odd in y of
  // the values at P and P'.
  const int nt = a.arrays->ntot;
  const float psi = a.arrays->sdis(5, 6);
  const float z5 = a.arrays->fs_hist_a(5, q), za5 = half ? a.arrays->fs_hist_a_asym(5, q) : 0.0f;
  auto vel = [&](int e, float zz) {
    const V3 p = point(e);
    V3 v = w.vel_nonlin(p[0], p[1], zz, a.t);
    if (a.ILIN > 0) {
      const V2 h = rotate_xy({v[0], v[1]}, psi);
      v[0] = h[0];
      v[1] = h[1];
    }
    return v;
  };
  auto term = [&](int e, float za, V2 s) {
    const float eta = w.stored_elev(e);
    const V3 u1 = vel(e, eta), u2 = vel(e, eta + z5 + za);
    const float r = u1[2] - dot2({u1[0], u1[1]}, s);
    return -dot2({u2[0], u2[1]}, s) + u2[2] - r;
  };
  if (!half) return {term(q, 0.0f, u.sp), 0};
  const float tp = term(q, za5, u.sp), tm = term(q + nt, -za5, u.sm);
  return {(tp + tm) / 2, (tp - tm) / 2};
}

// The velocity derivative of the stream-function wave at p, its horizontal part turned by the
// yaw angle in a nonlinear run.
V3 stream_dvel(const FsStepArgs& a, const V3& p) {
  V3 d = src(a).dvel_stream(p[0], p[1], p[2], a.t);
  if (a.ILIN > 0) {
    const V2 h = rotate_xy({d[0], d[1]}, a.arrays->sdis(5, 6));
    d[0] = h[0];
    d[1] = h[1];
  }
  return d;
}

// Stream-function term tau of option 6 at the point of entry e with elevation Z and gradient G.
// On a half model the mirror entry (e > ntot) holds the wave at the mirror point itself, while
// G and the steady flow of q are the mirror image's (their y components turn sign at the mirror
// point): G_y (Vy - u_y - bf_vy) there is G[1] (fvy + u_y - bf_vy).
float kin_tau(const FsStepArgs& a, int q, int e, float Z, V2 G) {
  const FsStepSources& w = src(a);
  const V3 p = point(e);
  const V3 d = stream_dvel(a, p);
  const float pxx = w.phixx_stream(p[0], p[1], p[2], a.t);
  const V2 s = w.stored_slope(e);
  const V3 u = w.stored_vel(e);
  const float uy = e > a.arrays->ntot ? -u[1] : u[1];
  return Z * (pxx - (s[0] * d[0] + s[1] * d[1])) + G[0] * (a.arrays->fvx(q) - u[0] - a.arrays->bf_vx(q)) +
         G[1] * (a.arrays->fvy(q) - uy - a.arrays->bf_vy(q));
}

// Fills the incident slope vectors of the kinematic step.
void kinfsc_slopes(const FsStepArgs& a) {
  FsStepsModule& ws = fs_steps;
  const FsStepSources& w = src(a);
  const int nt = a.arrays->ntot;
  const bool half = half_model(a);
  const float psi = a.arrays->sdis(5, 6);
  sweep(pass_threads(a), [&](int q, int, bool) {
    const auto z = static_cast<std::size_t>(q - 1);
    V2 sp, sm{0, 0};
    if (w.model == 0) {
      const V3 p = point(q);
      sp = w.lin_slope(p[0], p[1], a.t);
      if (half) {
        const V3 pm = point(q + nt);
        sm = w.lin_slope(pm[0], pm[1], a.t);
      }
    } else {
      sp = w.stored_slope(q);
      if (half) sm = w.stored_slope(q + nt);
    }
    if (half) {
      ws.sxs[z] = (sp[0] + sm[0]) / 2;
      ws.sys[z] = (sp[1] + sm[1]) / 2;
      ws.sxa[z] = (sp[0] - sm[0]) / 2;
      ws.sya[z] = (sp[1] - sm[1]) / 2;
    } else {
      ws.sxs[z] = sp[0];
      ws.sys[z] = sp[1];
      ws.sxa[z] = ws.sya[z] = 0.0f;
    }
    if (a.ILIN == 3 && w.model == 0) {
      const V2 s = rotate_xy({ws.sxs[z], ws.sys[z]}, psi), t = rotate_xy({ws.sxa[z], ws.sya[z]}, psi);
      ws.sxs[z] = s[0];
      ws.sys[z] = s[1];
      ws.sxa[z] = t[0];
      ws.sya[z] = t[1];
    }
  });
}

// The arrays of one problem of the kinematic step.
struct KinProblem {
  Columns<const float> zv, pv, wn;
  Line<float> known;
  const FArray<int, 1>& modes;
  int nm;
};

KinProblem kin_problem(const FsStepArgs& a, bool anti) {
  const bool half = half_model(a);
  const auto& zv = anti ? a.arrays->fs_hist_a_asym : a.arrays->fs_hist_a;
  const auto& pv = anti ? a.arrays->phi_hist_asym : a.arrays->phi_hist;
  const auto& wn = anti ? a.arrays->bvp_hist_b_asym : a.arrays->bvp_hist_b;
  return {read_columns(zv),
          read_columns(pv),
          read_columns(wn),
          line(anti ? a.arrays->bvp_known_asym : a.arrays->bvp_known),
          anti ? a.arrays->mode_asym_index : a.arrays->mode_sym_index,
          half ? (anti ? a.arrays->nmot_asym : a.arrays->nmot_sym) : a.arrays->nmot};
}

// Right-hand side of the kinematic step for the symmetric problem and, on a half model, the
// antisymmetric one: one sweep, each coefficient's row of both problems in turn. The solve of
// the symmetric problem changes nothing the antisymmetric right-hand side reads.
void kinfsc_rhs(const FsStepArgs& a) {
  FsStepsModule& ws = fs_steps;
  const FsStepSources& w = src(a);
  const bool half = half_model(a);
  const int nt = a.arrays->ntot;
  const float dt = a.TSTEP;
  const float wdt = a.ISCHEME == 1 ? dt : 2 * dt;
  const bool moving = a.fs_mode_vel != nullptr || a.motion_dis != nullptr;  // else M = 0
  const KinProblem sym = kin_problem(a, false), asym = kin_problem(a, true);
  const GradientWalk walk = gradient_walk(a, a.arrays->fs_hist_c, a.arrays->fs_hist_c_asym);
  const FlowLines f = flow_lines(a);
  const Line<const float> fs_damp = read_line(a.arrays->fs_damp);
  const Line<const float> dvxdx = read_line(a.arrays->fs_dvx_dx), dvydy = read_line(a.arrays->fs_dvy_dy);
  const Level5Velocity vel = level5_velocity(a.arrays->POT_HISTORY), vel_a = level5_velocity(a.arrays->POT_HISTORY_ASYM);
  // (one row for each problem and model, both known when compiled)
  auto row = [&]<bool anti, bool half>(const KinProblem& pb, int q, int n, bool transom, bool border,
                                         RowCarry& carry) __attribute__((always_inline)) {
    const auto& zv = pb.zv;
    const auto& pv = pb.pv;
    const auto& wn = pb.wn;
    const auto& known = pb.known;
    const auto z = static_cast<std::size_t>(q - 1);
    if (transom) {
      known(n) = w.transom_value(q, anti, a.t, *a.arrays);
      return;
    }
    if (border) {
      known(n) = 0.0f;
      return;
    }
    if (!anti) store_gradients(walk, q, carry);
    const float gx = anti ? carry.gax : carry.gx, gy = anti ? carry.gay : carry.gy;
    // Incident convective term -(bf_vx dEta/dx + bf_vy dEta/dy): on a half model the part of the
    // full field's term that is even in y for the symmetric problem and the odd part for the
    // antisymmetric one (bf_vx even, bf_vy odd; sxs, sya the even slopes, sxa, sys the odd ones).
    float aI = 0;
    if (a.IFSCOND == 1 && (a.imotion == 1 || a.MODE < 0)) {
      if (!half) aI = -(f.bf_vx(q) * ws.sxs[z] + f.bf_vy(q) * ws.sys[z]);
      else if (!anti) aI = -(f.bf_vx(q) * ws.sxs[z] + f.bf_vy(q) * ws.sya[z]);
      else aI = -(f.bf_vx(q) * ws.sxa[z] + f.bf_vy(q) * ws.sys[z]);
    }
    // Convective term of the moving frame grad(zeta) . Vm, Vm = (V1 - y V6, V2 + x V6). On a half
    // model the frame velocity at the mirror point is (V1 + y V6, V2 + x V6), so the term's even
    // and odd parts in y are zx V1 - zax y V6 + zay (V2 + x V6) and zax V1 - zx y V6 + zy (V2 + x V6).
    float K = 0;
    if (a.ILIN > 0 && a.CONVECT_TVG == 1) {
      const float x = grid.xct(1, q), y = grid.xct(2, q);
      const float v1 = mode_vel(a, 1), v6 = mode_vel(a, 6), vmy = mode_vel(a, 2) + x * v6;
      if (!half) K = gx * (v1 - y * v6) + gy * vmy;
      else if (!anti) K = carry.gx * v1 - carry.gax * y * v6 + carry.gay * vmy;
      else K = carry.gax * v1 - carry.gx * y * v6 + carry.gy * vmy;
    }
    // The nonlinear terms of both problems come from the symmetric row: the terms of options
    // 4 and 5 read the elevations of the previous pass, which the symmetric problem overwrites.
    float N = 0;
    if (a.ILIN_SURF >= 2 && a.ILIN_SURF <= 5) {
      if (!anti) {
        const V2 n2 = a.ILIN_SURF <= 3 ? KINFSC_NONLIN(a, q, carry, vel, vel_a) : KINFSC_NONLIN45(a, q);
        N = n2[0];
        carry.na = n2[1];
      } else {
        N = carry.na;
      }
    }
    const float Wx = f.fvx(q) - f.bf_vx(q), Wy = f.fvy(q) - f.bf_vy(q);
    const float nu = fs_damp(q);
    const float damp = -nu * (zv(4, q) - 0.25f * nu * pv(4, q));
    // the vertical stretching of the steady flow, d2(Phi)/dz2 zeta = (div W) zeta, from the
    // horizontal divergence of the base flow per unit speed (dvx/dx + dvy/dy of the set-up)
    const float stretch = a.SPEEDX != 0.0f ? -a.SPEEDX * (dvxdx(q) + dvydy(q)) * zv(4, q) : 0.0f;
    const float base = a.ISCHEME == 1 ? zv(4, q) : zv(3, q);
    float rhs;
    if (a.ILIN_SURF != 6) {
      rhs = base + wdt * (Wx * gx + Wy * gy + stretch + wn(4, q) + damp + aI + K + N);
    } else {
      float T;
      if (!half) {
        T = kin_tau(a, q, q, zv(4, q), {carry.gx, carry.gy});
      } else {
        const float z4 = a.arrays->fs_hist_a(4, q), za4 = a.arrays->fs_hist_a_asym(4, q);
        const float tp = kin_tau(a, q, q, z4 + za4, {carry.gx + carry.gax, carry.gy + carry.gay});
        const float tm = kin_tau(a, q, q + nt, z4 - za4, {carry.gx - carry.gax, carry.gy - carry.gay});
        T = anti ? (tp - tm) / 2 : (tp + tm) / 2;
      }
      rhs = base + wdt * (stretch + wn(4, q) + damp + aI) + wdt * T;
    }
    float M = 0;
    for (int m = 1; m <= (moving ? pb.nm : 0); ++m) {
      const int k = half ? pb.modes(m) : m;
      M += a.arrays->potnm1(k, q) * mode_vel(a, k) + a.arrays->potnm2(k, q) * fs_steps.fs_mode_dis(k);
    }
    const float Wp = w.prop_count > 0 ? w.prop_w({grid.xct(1, q), grid.xct(2, q), grid.xct(3, q)}, a.t, anti) : 0.0f;
    known(n) = rhs + wdt * (M + Wp);
  };
  sweep_rows(a, half, row, sym, asym, walk);
}

// ---------------------------------------------------------------- dynamic step

// Incident velocity (u, v) of the convective term at coefficient q.
V2 dyn_incident_velocity(const FsStepArgs& a, int q, bool anti) {
  const FsStepSources& w = src(a);
  const bool half = half_model(a);
  const int nt = a.arrays->ntot;
  V2 u{0, 0};
  if (!w.present) return u;
  if (w.model == 0) {
    const V3 p = point(q);
    const V3 up = w.lin_uvw(p[0], p[1], anti ? 0.0f : p[2], a.t);
    if (half) {
      const V3 pm = point(q + nt);
      const V3 um = w.lin_uvw(pm[0], pm[1], anti ? 0.0f : pm[2], a.t);
      u = anti ? V2{(up[0] - um[0]) / 2, (up[1] + um[1]) / 2} : V2{(up[0] + um[0]) / 2, (up[1] - um[1]) / 2};
    } else {
      u = {up[0], up[1]};
    }
    if (a.ILIN == 3) u = rotate_xy(u, a.arrays->sdis(3, 6));
  } else if (half) {
    const V3 up = w.stored_vel(q), um = w.stored_vel(q + nt);
    u = anti ? V2{(up[0] - um[0]) / 2, (up[1] + um[1]) / 2} : V2{(up[0] + um[0]) / 2, (up[1] - um[1]) / 2};
  } else {
    const V3 up = w.stored_vel(q);
    u = {up[0], up[1]};
  }
  return u;
}

float sq3(const V3& v) { return v[0] * v[0] + v[1] * v[1] + v[2] * v[2]; }

// DYNFSC_NONLIN (option 5: DYNFSC_NONLIN5): {symmetric, antisymmetric} nonlinear term.
V2 DYNFSC_NONLIN(const FsStepArgs& a, int q, bool option5) {
  const FsStepSources& w = src(a);
  const bool half = half_model(a);
  const int nt = a.arrays->ntot;
  const float psi = a.arrays->sdis(5, 6);
  const bool at_surface = option5 && (w.model == 6 || w.model == 7 || w.model == -6 || w.model == -7);
  const float z5 = a.arrays->fs_hist_a(5, q), za5 = half ? a.arrays->fs_hist_a_asym(5, q) : 0.0f;
  auto uI = [&](int e, float zs) -> V3 {
    if (!w.present) return {0, 0, 0};
    const V3 p = point(e);
    if (at_surface) return w.vel_nonlin(p[0], p[1], zs + w.stored_elev(e), a.t);
    if (w.model == 0) {
      V3 u = w.lin_uvw(p[0], p[1], p[2], a.t);
      const V2 h = rotate_xy({u[0], u[1]}, psi);
      return {h[0], h[1], u[2]};
    }
    return w.stored_vel(e);
  };
  // the vertical velocity of mode k at q for its velocity and displacement
  auto mode_w = [&](int k) {
    return a.arrays->v1loc(3, k, q) * mode_vel(a, k) + a.arrays->v2loc(3, k, q) * fs_steps.fs_mode_dis(k);
  };
  if (!half) {
    V3 u = uI(q, z5);
    if (!option5) {
      float S = 0;
      for (int k = 1; k <= a.arrays->nmot; ++k) S += mode_w(k);
      for (int c = 0; c < 3; ++c) u[static_cast<std::size_t>(c)] += a.arrays->POT_HISTORY(5, c + 1, q);
      u[2] += S;
    }
    return {-sq3(u) / 2, 0};
  }
  V3 up = uI(q, z5 + za5), um = uI(q + nt, z5 - za5);
  if (!option5) {
    // the disturbance velocity at P and P' from both problems (the symmetric potential's y and
    // the antisymmetric one's x and z components are odd in y), and the modes' vertical
    // velocity, even for the symmetric modes and odd for the antisymmetric ones
    float ss = 0, sa = 0;
    for (int m = 1; m <= a.arrays->nmot_sym; ++m) ss += mode_w(a.arrays->mode_sym_index(m));
    for (int m = 1; m <= a.arrays->nmot_asym; ++m) sa += mode_w(a.arrays->mode_asym_index(m));
    const float v1 = a.arrays->POT_HISTORY(5, 1, q), v2 = a.arrays->POT_HISTORY(5, 2, q), v3 = a.arrays->POT_HISTORY(5, 3, q);
    const float a1 = a.arrays->POT_HISTORY_ASYM(5, 1, q), a2 = a.arrays->POT_HISTORY_ASYM(5, 2, q),
                a3 = a.arrays->POT_HISTORY_ASYM(5, 3, q);
    up = {up[0] + v1 + a1, up[1] + v2 + a2, up[2] + v3 + a3 + ss + sa};
    um = {um[0] + v1 - a1, um[1] + a2 - v2, um[2] + v3 - a3 + ss - sa};
  }
  const float A = -sq3(up) / 2, Am = -sq3(um) / 2;
  return {(A + Am) / 2, (A - Am) / 2};
}

// DYNFSC_CONVECT_SYM and DYNFSC_CONVECT_ASYM at level 5.
float DYNFSC_CONVECT(const FsStepArgs& a, int q, bool anti) {
  const float x = grid.xct(1, q), y = grid.xct(2, q);
  const float v1 = mode_vel(a, 1), v2 = mode_vel(a, 2), v6 = mode_vel(a, 6);
  const float vs1 = a.arrays->POT_HISTORY(5, 1, q), vs2 = a.arrays->POT_HISTORY(5, 2, q);
  if (!half_model(a)) return (v1 - y * v6) * vs1 + (v2 + x * v6) * vs2;
  const float va1 = a.arrays->POT_HISTORY_ASYM(5, 1, q), va2 = a.arrays->POT_HISTORY_ASYM(5, 2, q);
  const float wmx = v1 + y * v6;
  if (!anti) return ((v1 - y * v6) * (vs1 + va1) + wmx * (vs1 - va1) + 2 * (v2 + x * v6) * va2) / 2;
  return ((v1 - y * v6) * (vs1 + va1) - wmx * (vs1 - va1) + 2 * (v2 + x * v6) * vs2) / 2;
}

// The neighbour of q across transom edge g.
int across_edge(int q, int g) {
  int q0 = 0;
  for (int s = 1; s <= grid.npatch; ++s) {
    const int np = grid.NP1(s) * grid.NP2(s);
    if (q <= q0 + np) {
      const int nu = grid.NP1(s);
      const int d[4] = {1, -nu, -1, nu};
      return q + d[(g - 1) & 3];
    }
    q0 += np;
  }
  return q;
}

// dynfsc_edge_values and dynfsc_edge_values2.
float dynfsc_edge_values(const FsStepArgs& a, int q, bool anti) {
  const FsStepSources& w = src(a);
  const auto& L = grid.fs_edge_links;
  if (!w.present) return anti ? 0.0f : a.arrays->transom_z(q) + a.arrays->bbern(across_edge(q, L(2, q)));
  const auto& c = anti ? a.arrays->bvp_hist_a_asym : a.arrays->bvp_hist_a;
  const int b = L(3, q), p = L(4, q), d = L(5, q), e = L(6, q);
  const float E = a.arrays->transom_wt(q);
  float v[2] = {0, 0};  // levels 3 and 4
  for (int lev = 3; lev <= 4; ++lev)
    for (int k = 1; k <= 9; ++k)
      v[lev - 3] += (1 - E) * static_cast<float>(bs_edge_w0[k - 1][d - 1]) * c(lev, grid.spline_stencil(k, b)) +
                    E * static_cast<float>(bs_edge_w0[k - 1][e - 1]) * c(lev, grid.spline_stencil(k, p));
  return v[1] + a.TSTEP * (v[1] - v[0]);
}

// Taylor term of option 6 at entry e with elevation Z, start-of-step elevation Zo, gradient G.
float dyn_tau(const FsStepArgs& a, int q, int e, float Z, float Zo, V2 G) {
  const FsStepSources& w = src(a);
  const V3 p = point(e);
  const V3 d = stream_dvel(a, p);
  const V3 acc = w.acc_stream(p[0], p[1], p[2], a.t);
  const V3 u = w.stored_vel(e);
  const float Q = u[0] * d[0] + u[1] * d[1] + u[2] * d[2] + acc[2];
  if (a.ISCHEME == 1) return -Z * Q * a.TSTEP;
  const float Wx = a.arrays->fvx(q) - a.arrays->bf_vx(q), Wy = a.arrays->fvy(q) - a.arrays->bf_vy(q);
  return a.TSTEP * (Wx * G[0] + Wy * G[1] - (Z + Zo) * Q) / 2;
}

// The option of the dynamic right-hand side: the finite-difference variant takes option 5 as
// options 1 and 3 (the nonlinear term at the collocation points as they stand) and has no
// stream-function term, so that option 6 gives the right-hand side of options 0, 2 and 4.
int dynfsc_option(int ilin_surf, bool finite_difference) {
  if (!finite_difference) return ilin_surf;
  if (ilin_surf == 5) return 3;
  if (ilin_surf == 6) return 0;
  return ilin_surf;
}

// The arrays of one problem of the dynamic step.
struct DynProblem {
  Columns<const float> zv, pv;
  Columns<float> ic;
  Line<float> known;
};

DynProblem dyn_problem(const FsStepArgs& a, bool anti) {
  const auto& zv = anti ? a.arrays->fs_hist_a_asym : a.arrays->fs_hist_a;
  const auto& pv = anti ? a.arrays->phi_hist_asym : a.arrays->phi_hist;
  return {read_columns(zv), read_columns(pv), columns(anti ? a.arrays->bvp_hist2_asym : a.arrays->bvp_hist2),
          line(anti ? a.arrays->bvp_known_asym : a.arrays->bvp_known)};
}

// Right-hand side of the dynamic step for the symmetric problem and, on a half model, the
// antisymmetric one, in one sweep as in the kinematic step.
void dynfsc_rhs(const FsStepArgs& a, bool finite_difference) {
  const FsStepSources& w = src(a);
  const bool half = half_model(a);
  const int nt = a.arrays->ntot;
  const float dt = a.TSTEP;
  const int opt = dynfsc_option(a.ILIN_SURF, finite_difference);
  const DynProblem sym = dyn_problem(a, false), asym = dyn_problem(a, true);
  const GradientWalk walk = gradient_walk(a, a.arrays->bvp_hist_a, a.arrays->bvp_hist_a_asym);
  const FlowLines f = flow_lines(a);
  const Line<const float> bbern = read_line(a.arrays->bbern);
  // (one row for each problem and model, both known when compiled)
  auto row = [&]<bool anti, bool half>(const DynProblem& pb, int q, int n, bool transom, bool border,
                                         RowCarry& carry) __attribute__((always_inline)) {
    const auto& zv = pb.zv;
    const auto& pv = pb.pv;
    const auto& ic = pb.ic;
    const auto& known = pb.known;
    if (transom) {
      known(n) = dynfsc_edge_values(a, q, anti);
      return;
    }
    if (border) {
      known(n) = 0.0f;
      return;
    }
    ic(5, q) = 0.0f;
    // (the incident velocity enters only through this term)
    if ((a.imotion == 1 || a.MODE < 0) && a.IFSCOND == 1) {
      const V2 u = dyn_incident_velocity(a, q, anti);
      ic(5, q) = -(u[0] * f.bf_vx(q) + u[1] * f.bf_vy(q));
    }
    const float Wx = f.fvx(q) - f.bf_vx(q), Wy = f.fvy(q) - f.bf_vy(q);
    const float P = w.prop_count > 0 ? w.prop_dphidt({grid.xct(1, q), grid.xct(2, q), grid.xct(3, q)}, a.t,
                                                     {Wx, Wy, 0.0f}, anti)
                                     : 0.0f;
    // N and R of both problems come from the symmetric row, which keeps the antisymmetric ones.
    float N = 0, R = 0;
    if ((opt == 1 || opt == 3 || opt == 5) && anti) {
      N = carry.na;
      R = carry.ra;
    } else if (opt == 1 || opt == 3 || opt == 5) {
      const V2 n2 = DYNFSC_NONLIN(a, q, opt == 5);
      N = n2[0];
      carry.na = n2[1];
      if (!w.present) {
        carry.ra = 0.0f;
      } else {
        const V3 p = point(q);
        float zp = p[2];
        const float z5 = a.arrays->fs_hist_a(5, q), za5 = half ? a.arrays->fs_hist_a_asym(5, q) : 0.0f;
        if (opt == 5) zp = z5 + za5 + w.stored_elev(q);
        const float rp = w.phieta(p[0], p[1], zp, a.t);
        if (!half) {
          R = rp;
        } else {
          const V3 pm = point(q + nt);
          const float zm = opt == 5 ? z5 - za5 + w.stored_elev(q + nt) : pm[2];
          const float rm = w.phieta(pm[0], pm[1], zm, a.t);
          R = (rp + rm) / 2;
          carry.ra = (rp - rm) / 2;
        }
      }
    }
    const float K = a.ILIN > 0 && a.CONVECT_TVG == 1 ? DYNFSC_CONVECT(a, q, anti) : 0.0f;
    if (!anti) store_gradients(walk, q, carry);
    const float gx = anti ? carry.gax : carry.gx, gy = anti ? carry.gay : carry.gy;
    const float B = !anti && a.MSTEADY != 0 ? bbern(q) : 0.0f;
    const float I4 = ic(4, q), I5 = ic(5, q);
    const float z4 = zv(4, q), z5 = zv(5, q);
    float F, T = 0;
    if (a.ISCHEME == 1) {
      F = -z5 - B + I5 - P + K + (opt == 6 ? 0.0f : N - R);
    } else {
      const float conv = opt == 6 ? 0.0f : Wx * gx + Wy * gy;
      F = (-(z4 + z5) + conv + I4 + I5) / 2 - B - P + K + (opt == 6 ? 0.0f : N - R);
    }
    if (opt == 6) {
      if (!half) {
        T = dyn_tau(a, q, q, z5, z4, {gx, gy});
      } else {
        const float s5 = a.arrays->fs_hist_a(5, q), a5 = a.arrays->fs_hist_a_asym(5, q);
        const float s4 = a.arrays->fs_hist_a(4, q), a4 = a.arrays->fs_hist_a_asym(4, q);
        const float tp = dyn_tau(a, q, q, s5 + a5, s4 + a4, {carry.gx + carry.gax, carry.gy + carry.gay});
        const float tm = dyn_tau(a, q, q + nt, s5 - a5, s4 - a4, {carry.gx - carry.gax, carry.gy - carry.gay});
        T = anti ? (tp - tm) / 2 : (tp + tm) / 2;
      }
    }
    known(n) = pv(4, q) + dt * F + T;
  };
  sweep_rows(a, half, row, sym, asym, walk);
}

}  // namespace

int dynfsc_handle(int multistep_flag, int rk_stage) {
  return multistep_flag == 0 && (rk_stage == 2 || rk_stage == 3) ? 2 : 1;
}

void KINFSC(const FsStepArgs& a) {
  size_workspace(a);
  FsStepsModule& ws = fs_steps;
  const int nm = a.arrays->nmot;
  if (ws.fs_mode_dis.size() != static_cast<std::size_t>(nm)) ws.fs_mode_dis.resize(nm);
  for (int k = 1; k <= nm; ++k) ws.fs_mode_dis(k) = a.motion_dis ? (*a.motion_dis)(k) : 0.0f;
  if (a.ILIN > 0 && nm >= 6) ws.fs_mode_dis(6) = 0.0f;
  if (a.IFSCOND == 1 || a.ILIN_SURF > 1) {
    if (src(a).present) {
      kinfsc_slopes(a);
    } else {
      for (auto* v : {&ws.sxs, &ws.sys, &ws.sxa, &ws.sya}) std::fill(v->begin(), v->end(), 0.0f);
    }
  }

  // the right-hand sides of both halves, then their solves (with splines in one pass)
  kinfsc_rhs(a);
  const bool both = half_model(a);
  const int threads = pass_threads(a);
  if (a.SPLINES) {
    solve_rows(a, 3, a.arrays->bvp_known, both ? &a.arrays->bvp_known_asym : nullptr);
  } else {
    kinfsc_cmat_solve(a.lis, std::span<float>(a.arrays->bvp_known.data(), static_cast<std::size_t>(a.arrays->nfstot)));
    if (both)
      kinfsc_cmat_solve(a.lis,
                        std::span<float>(a.arrays->bvp_known_asym.data(), static_cast<std::size_t>(a.arrays->nfstot)));
  }
  // the values at the collocation points of both halves and their new levels, in one pass
  // over the stretches
  collocate_to_levels(a, threads, {&a.arrays->fs_hist_a, &a.arrays->fs_hist_c, &a.arrays->fs_hist_a_asym,
                                   &a.arrays->fs_hist_c_asym, false});
}

namespace {

// The dynamic step of either variant: the right-hand sides of both problems, solve(known,
// known_a) for the new coefficients by free-surface number (known_a null on a full model),
// then filing and histories for each problem.
template <class Solve>
void dynfsc_pass(const FsStepArgs& a, bool finite_difference, Solve&& solve) {
  size_workspace(a);
  dynfsc_rhs(a, finite_difference);
  const bool both = half_model(a);
  const int threads = pass_threads(a);
  solve(a.arrays->bvp_known, both ? &a.arrays->bvp_known_asym : nullptr);
  collocate_to_levels(a, threads, {&a.arrays->phi_hist, &a.arrays->bvp_hist_a, &a.arrays->phi_hist_asym,
                                   &a.arrays->bvp_hist_a_asym, true});
}

}  // namespace

void DYNFSC(const FsStepArgs& a) {
  const int h = dynfsc_handle(a.multistep_flag, a.rk_stage);
  fs_steps.last_handle = h;
  dynfsc_pass(a, false,
              [&](FArray<float, 1>& known, FArray<float, 1>* known_a) { solve_rows(a, h, known, known_a); });
}

void DYNFSC_FD(const FsStepArgs& a) {
  dynfsc_pass(a, true, [&](FArray<float, 1>& known, FArray<float, 1>* known_a) {
    for (FArray<float, 1>* k : {&known, known_a})
      if (k != nullptr)
        dynfsc_fd_solves(a.lis, a.SPEEDX, a.multistep_flag, a.rk_stage,
                         std::span<float>(k->data(), static_cast<std::size_t>(a.arrays->nfstot)));
  });
}

}  // namespace kelvo::solver
