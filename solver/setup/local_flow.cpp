// The steady local flow of the modes: the unit-velocity and unit-displacement problems, their
// potentials, velocities and pressure coefficients at the wet hull, and the force coefficients.
#include "solver/setup/local_flow.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <span>
#include <vector>

#include "panel_model/fs_filter.hpp"
#include "panel_model/panel_model.hpp"
#include "platform/file_helpers.hpp"
#include "platform/fio.hpp"
#include "platform/dense.hpp"
#include "platform/lapack.hpp"
#include "platform/stop.hpp"
#include "services/threads.hpp"
#include "solver/core/arrays.hpp"
#include "solver/core/arrays_detail.hpp"
#include "solver/files/result_files.hpp"
#include "solver/flow/setfsc.hpp"
#include "solver/core/run_units.hpp"
#include "solver/core/messages.hpp"

namespace kelvo::solver {

LocalFlowModule local_flow;

namespace {

namespace pm = panel_model;
using pm::m33;

// The solutions of the modes of one system: column 2i - 1 the unit-velocity problem of the
// i-th mode of the list, column 2i the unit-displacement problem.
struct SystemSolve {
  std::vector<int> modes;
  FArray<float, 2> s;  // (ntot, 2 modes)
  const FArray<float, 2>* rows = nullptr;  // the system's known-value rows, factors and pivots
  const FArray<float, 2>* fact = nullptr;
  const FArray<int, 1>* ipvt = nullptr;
};

// One list-directed record of the detail file; a failed write stops the run.
template <class... T>
void detail_line(int unit, const T&... items) {
  fio::Writer w(unit, "*");
  ((w << items), ...);
  if (w.finish() != 0) stop_after_file_write_failure();
}

// One problem's part of the detail record: an empty line, its title, the derivatives along u
// and v, the normal derivative and the velocity of mode m at point p.
void detail_block(int unit, char problem, const char* title, const std::array<float, 2>& d, float dn,
                  const FArray<float, 3>& v, int m, int p) {
  const std::string k(1, problem);
  detail_line(unit);
  detail_line(unit, title);
  detail_line(unit, "potxi" + k + " = ", d[0]);
  detail_line(unit, "potht" + k + " = ", d[1]);
  detail_line(unit, "potnm" + k + " = ", dn);
  detail_line(unit, "v" + k + "loc  = ", v(1, m, p), v(2, m, p), v(3, m, p));
}

// The first and one past the last unknown (0-based) of the wet hull sheets: the known values
// are 0 outside.
std::pair<int, int> known_span() {
  const pm::Grid& g = pm::grid;
  int first = 0, last = 0, off = 0;
  for (int sh = 1; sh <= g.npatch; ++sh) {
    if (g.KP(sh) == 2 && g.MP(sh) == 1 && g.NP(sh) > 0) {
      if (last == 0) first = off;
      last = off + g.NP(sh);
    }
    off += g.NP(sh);
  }
  return {first, last};
}

// The right-hand sides of every mode of the list: on a wet hull sheet nvec (unit velocity) and
// mterm (unit displacement) at all its unknowns, border included; 0 on every other sheet.
FArray<float, 2> known_values(const std::vector<int>& modes, int ntot, const FArray<float, 2>& mterm) {
  const pm::Grid& g = pm::grid;
  FArray<float, 2> k(ntot, static_cast<long>(2 * modes.size()));
  k.fill(0.0f);
  int off = 0;
  for (int sh = 1; sh <= g.npatch; ++sh) {
    if (g.KP(sh) == 2 && g.MP(sh) == 1)
      for (std::size_t i = 0; i < modes.size(); ++i) {
        const int m = modes[i];
        for (int p = off + 1; p <= off + g.NP(sh); ++p) {
          k(p, static_cast<long>(2 * i + 1)) = g.nvec(m, p);
          k(p, static_cast<long>(2 * i + 2)) = mterm(m, p);
        }
      }
    off += g.NP(sh);
  }
  return k;
}

// Both problems of every listed mode of the systems with their stored factorisations, the
// products of all systems on one team of threads: with LU factors (INFINVS >= 1) the rows times
// the known values, then the triangular solves together (a few right-hand sides each: the solve
// by panels spreads its pass over the factors on the threads and streams one system while the
// other waits for its next diagonal block; the pivots were checked when the factors were
// loaded); with the inverse (0) the rows, then the inverse; below 0 the inverse times the rows.
// Only the columns of the wet hull unknowns meet a known value that is not 0.
void solve_systems(std::initializer_list<SystemSolve*> list, int ntot, int INFINVS, const FArray<float, 2>& mterm) {
  const int threads = services::thread_counts().blas;
  const auto [first, last] = known_span();
  std::vector<SystemSolve*> systems;
  for (SystemSolve* sys : list)
    if (!sys->modes.empty()) systems.push_back(sys);
  std::vector<FArray<float, 2>> k;
  std::vector<dense::ColumnProduct> products;
  for (SystemSolve* sys : systems) {
    const int ncol = static_cast<int>(2 * sys->modes.size());
    k.push_back(known_values(sys->modes, ntot, mterm));
    sys->s.resize(ntot, ncol);
    const float* A = (INFINVS < 0 ? sys->fact : sys->rows)->data() + static_cast<std::ptrdiff_t>(first) * ntot;
    products.push_back({ntot, ncol, last - first, 1.0f, A, ntot, k.back().data() + first, ntot, 0.0f,
                        sys->s.data(), ntot});
  }
  dense::column_products(products, threads);
  if (INFINVS == 0) {
    std::vector<FArray<float, 2>> w;
    products.clear();
    for (SystemSolve* sys : systems) {
      w.emplace_back(ntot, sys->s.ubound(2));
      products.push_back({ntot, static_cast<int>(sys->s.ubound(2)), ntot, 1.0f, sys->fact->data(), ntot,
                          sys->s.data(), ntot, 0.0f, w.back().data(), ntot});
    }
    dense::column_products(products, threads);
    for (std::size_t i = 0; i < systems.size(); ++i) systems[i]->s = std::move(w[i]);
  }
  if (INFINVS >= 1) {
    std::vector<dense::PanelSystem> panels;
    for (SystemSolve* sys : systems)
      panels.push_back(dense::PanelSystem{ntot, static_cast<int>(sys->s.ubound(2)), sys->fact->data(), ntot,
                                          sys->ipvt->data(), sys->s.data(), ntot});
    dense::lu_solve_panels(panels, threads);
  }
}

// Column c of the solutions into v.
void take_column(const FArray<float, 2>& s, long c, FArray<float, 1>& v) {
  for (long p = 1; p <= v.ubound(1); ++p) v(p) = s(p, c);
}

// The printout of one matrix: its label, then one record of nmot values per row.
void print_matrix(int unit, const char* label, const FArray<float, 2>& q, int nmot) {
  detail_line(unit, label);
  std::vector<float> row(static_cast<std::size_t>(nmot));
  for (int i = 1; i <= nmot; ++i) {
    for (int j = 1; j <= nmot; ++j) row[static_cast<std::size_t>(j - 1)] = q(i, j);
    fio::Writer w(unit, "(1P,100E12.3)");
    w << row;
    if (w.finish() != 0) stop_after_file_write_failure();
  }
}

// local_added_mass, local_damping, local_stiffness in physical units: density (with sqrt(GRAV) and GRAV for the velocity and
// displacement terms) and, between rigid-body modes, the length powers of the mode pair
// (rotations carry one more length than translations).
void print_coefficients(const LocalArgs& a) {
  const LocalArrays& ar = *a.arrays;
  const int n = a.nmot;
  FArray<float, 2> qa(n, n), qb(n, n), qr(n, n);
  const float L = a.ALENGTH;
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i) {
      qa(i, j) = a.DENSITY * ar.local_added_mass(i, j);
      qb(i, j) = a.DENSITY * std::sqrt(a.GRAV) * ar.local_damping(i, j);
      qr(i, j) = a.DENSITY * a.GRAV * ar.local_stiffness(i, j);
      if (i <= 6 && j <= 6) {
        const float r = static_cast<float>((i > 3 ? 1 : 0) + (j > 3 ? 1 : 0));
        qa(i, j) *= std::pow(L, 3.0f + r);
        qb(i, j) *= std::pow(L, 2.5f + r);
        qr(i, j) *= std::pow(L, 2.0f + r);
      }
    }
  print_matrix(a.shippar_unit, "RLA:", qa, n);
  print_matrix(a.shippar_unit, "RLB:", qb, n);
  print_matrix(a.shippar_unit, "RLC:", qr, n);
}

// The VM file: isym and nmot, then per collocation point of every hull sheet the point, the
// panel area, the unit normal and DENSITY ploc_acc of every mode.
void write_vm_file(const LocalArgs& a) {
  const pm::Grid& g = pm::grid;
  const int unit = GET_FREE_UNIT();
  if (a.vm_unit) *a.vm_unit = unit;
  fio::OpenSpec spec;
  spec.file = trimmed(a.FILE_APRS);
  spec.status = trimmed(a.FILESTATUS);
  spec.form = "FORMATTED";
  if (fio::OPEN(unit, spec) != 0) {
    detail_line(a.lis, "ERROR: Error detected in LOCAL:");
    detail_line(a.lis, "Not able to open: " + trimmed(a.FILE_APRS));
    STOP_PROGRAM(0);
  }
  detail_line(unit, a.isym, a.nmot);
  std::vector<float> rec(static_cast<std::size_t>(7 + a.nmot));
  int off = 0;
  for (int sh = 1; sh <= a.nsheet; ++sh) {
    if (g.KP(sh) == 2)
      for (int k = off + 1; k <= off + g.NP(sh); ++k) {
        if (g.indom(k) != 1) continue;
        for (int d = 1; d <= 3; ++d) rec[static_cast<std::size_t>(d - 1)] = g.xct(d, k);
        rec[3] = g.panel_moments(1, k);
        for (int d = 1; d <= 3; ++d) rec[static_cast<std::size_t>(3 + d)] = g.nvec(d, k);
        for (int m = 1; m <= a.nmot; ++m) rec[static_cast<std::size_t>(6 + m)] = a.DENSITY * a.arrays->ploc_acc(m, k);
        fio::Writer w(unit, "(100F13.6)");
        w << rec;
        if (w.finish() != 0) stop_after_file_write_failure();
      }
    off += g.NP(sh);
  }
  (void)fio::CLOSE(unit);
}

// The sheet type of every unknown (index 1 .. ntot).
std::vector<int> unknown_types(int nsheet) {
  const pm::Grid& g = pm::grid;
  std::vector<int> t(1);
  for (int sh = 1; sh <= nsheet; ++sh) t.insert(t.end(), static_cast<std::size_t>(g.NP(sh)), g.KP(sh));
  return t;
}

// The stencil of the spline at coefficient p: its nine coefficients, and whether each lies on a
// hull sheet.
struct HullStencil {
  std::array<int, 9> q{};
  std::array<bool, 9> hull{};
};
HullStencil hull_stencil(const std::vector<int>& type, int p) {
  HullStencil h;
  for (int i = 1; i <= 9; ++i) {
    const auto u = static_cast<std::size_t>(i - 1);
    h.q[u] = pm::grid.spline_stencil(i, p);
    h.hull[u] = type[static_cast<std::size_t>(h.q[u])] == 2;
  }
  return h;
}

// The derivatives along u and v of the spline of the hull-sheet coefficients of c (0 on every
// other sheet) at the stencil's coefficient (weights times 64, as the collocation values carry
// them).
std::array<float, 2> spline_derivatives(const FArray<float, 1>& c, const HullStencil& h) {
  float du = 0.0f, dv = 0.0f;
  for (int i = 1; i <= 9; ++i) {
    const auto u = static_cast<std::size_t>(i - 1);
    const float ci = h.hull[u] ? c(h.q[u]) : 0.0f;
    du += static_cast<float>(bs_wu[static_cast<std::size_t>(i - 1)]) * ci;
    dv += static_cast<float>(bs_wv[static_cast<std::size_t>(i - 1)]) * ci;
  }
  return {du, dv};
}

// v(1:3, m, p) = du grad u + dv grad v + dn n from the point's inverse tangent matrix.
void velocity_from_derivatives(FArray<float, 3>& v, int m, int p, float du, float dv, float dn) {
  const auto& G = pm::grid.panel_tangents_inv;
  for (int r = 1; r <= 3; ++r) v(r, m, p) = du * G(m33(r, 1), p) + dv * G(m33(r, 2), p) + dn * G(m33(r, 3), p);
}

float dot_w(const LocalArrays& ar, int p, const FArray<float, 3>& v, int m) {
  return (ar.fvx(p) - ar.bf_vx(p)) * v(1, m, p) + (ar.fvy(p) - ar.bf_vy(p)) * v(2, m, p) - ar.bf_vz(p) * v(3, m, p);
}

}  // namespace

LocalArrays local_arrays(SolverArraysModule& m) {
  return {.fvx = m.fvx, .fvy = m.fvy, .bf_vx = m.bf_vx, .bf_vy = m.bf_vy, .bf_vz = m.bf_vz, .mterm = m.mterm,
          .bvp_rows = m.bvp_rows, .bvp_lu = m.bvp_lu, .bvp_rows_asym = m.bvp_rows_asym, .bvp_lu_asym = m.bvp_lu_asym,
          .bvp_ipiv = m.bvp_ipiv, .bvp_ipiv_asym = m.bvp_ipiv_asym, .mode_is_sym = m.mode_is_sym,
          .potnm1 = m.potnm1, .potnm2 = m.potnm2, .pot1loc = m.pot1loc, .pot2loc = m.pot2loc,
          .ploc_acc = m.ploc_acc, .ploc_vel = m.ploc_vel, .ploc_dis = m.ploc_dis, .v1loc = m.v1loc,
          .v2loc = m.v2loc, .local_added_mass = m.local_added_mass, .local_damping = m.local_damping,
          .local_stiffness = m.local_stiffness};
}

void LOCAL_VELOCITY_FD(int nmot, int nsheet, const FArray<int, 1>& nu, const FArray<int, 1>& nv,
                       const FArray<float, 2>& fd_grad, const FArray<float, 1>& q, FArray<float, 3>& v, int m,
                       const FArray<float, 2>& dn) {
  (void)nmot;
  // Second-order difference of f at index i of 2..n-1 (one-sided at both ends), step s.
  auto diff = [&q](int p, int i, int n, int s) {
    if (i == 2) return (-3.0f * q(p) + 4.0f * q(p + s) - q(p + 2 * s)) / 2.0f;
    if (i == n - 1) return (q(p - 2 * s) - 4.0f * q(p - s) + 3.0f * q(p)) / 2.0f;
    return (q(p + s) - q(p - s)) / 2.0f;
  };
  int off = 0;
  for (int sh = 1; sh <= nsheet; ++sh) {
    const int n1 = nu(sh), n2 = nv(sh);
    for (int j = 2; j <= n2 - 1; ++j)
      for (int i = 2; i <= n1 - 1; ++i) {
        const int p = off + i + (j - 1) * n1;
        const float g = diff(p, i, n1, 1), h = diff(p, j, n2, n1), d = dn(m, p);
        for (int r = 1; r <= 3; ++r)
          v(r, m, p) = g * fd_grad(m33(r, 1), p) + h * fd_grad(m33(r, 2), p) + d * fd_grad(m33(r, 3), p);
      }
    off += n1 * n2;
  }
}

void LOCAL(const LocalArgs& a) {
  const LocalArrays& ar = *a.arrays;
  const pm::Grid& g = pm::grid;
  const int ntot = a.ntot, nmot = a.nmot;
  const int nev = offbody_arrays.file.NEV;

  for (auto* x : {&ar.potnm1, &ar.potnm2, &ar.pot1loc, &ar.pot2loc, &ar.ploc_acc, &ar.ploc_vel, &ar.ploc_dis,
                  &ar.local_added_mass, &ar.local_damping, &ar.local_stiffness})
    x->fill(0.0f);
  LocalOffTables off;
  if (nev >= 1)
    for (auto* t : {&off.lfc1_hull, &off.lfc2_hull, &off.lfc1_fs, &off.lfc2_fs}) {
      t->resize(6, ntot);
      t->fill(0.0f);
    }

  // The modes of each system, solved together.
  SystemSolve sym, asym;
  for (int m = 1; m <= nmot; ++m) (a.isym == 0 || ar.mode_is_sym(m) ? sym : asym).modes.push_back(m);
  sym.rows = &ar.bvp_rows;
  sym.fact = &ar.bvp_lu;
  sym.ipvt = &ar.bvp_ipiv;
  asym.rows = &ar.bvp_rows_asym;
  asym.fact = &ar.bvp_lu_asym;
  asym.ipvt = &ar.bvp_ipiv_asym;
  if (a.INFINVS >= 0)
    for (std::size_t i = 0; i < sym.modes.size(); ++i) trace_line("Write VM:");
  solve_systems({&sym, &asym}, ntot, a.INFINVS, ar.mterm);
  std::vector<std::pair<const SystemSolve*, long>> column(static_cast<std::size_t>(nmot + 1));
  for (const SystemSolve* s : {&sym, &asym})
    for (std::size_t i = 0; i < s->modes.size(); ++i)
      column[static_cast<std::size_t>(s->modes[i])] = {s, static_cast<long>(2 * i + 1)};

  // Per mode m and problem q (1 unit velocity, 2 unit displacement) the solution sol[c] and its
  // values at the collocation points val[c], c = 2 (m - 1) + q - 1. Every loop below fills
  // entries of its own index only (a column, a point, a wet point), so the threads share out the
  // indices without changing a bit; the hull sums follow in point order on one thread.
  const int ncol = 2 * nmot, threads = services::thread_counts().loops;
  std::vector<FArray<float, 1>> sol(static_cast<std::size_t>(ncol)), val(sol.size());
  for (std::size_t c = 0; c < sol.size(); ++c) {
    sol[c].resize(ntot);
    val[c].resize(ntot);
  }
#pragma omp parallel for schedule(dynamic, 1) num_threads(threads)
  for (int c = 0; c < ncol; ++c) {
    const auto [sys, col] = column[static_cast<std::size_t>(c / 2 + 1)];
    const auto u = static_cast<std::size_t>(c);
    take_column(sys->s, col + c % 2, sol[u]);
    pm::SPLINE_AT_COLLOCATION(a.nsheet, g.NP1, g.NP2, g.spline_stencil, g.indom, sol[u], val[u]);
  }
  auto sol1 = [&](int m) -> const FArray<float, 1>& { return sol[static_cast<std::size_t>(2 * m - 2)]; };
  auto sol2 = [&](int m) -> const FArray<float, 1>& { return sol[static_cast<std::size_t>(2 * m - 1)]; };
  auto val1 = [&](int m) -> const FArray<float, 1>& { return val[static_cast<std::size_t>(2 * m - 2)]; };
  auto val2 = [&](int m) -> const FArray<float, 1>& { return val[static_cast<std::size_t>(2 * m - 1)]; };

  // Filing: potentials on hull sheets, normal derivatives elsewhere; the coefficients split.
  const std::vector<int> type = unknown_types(a.nsheet);
  std::vector<int> wet(type.size(), 0);
  {
    int o = 0;
    for (int sh = 1; sh <= a.nsheet; ++sh) {
      for (int k = o + 1; k <= o + g.NP(sh); ++k) wet[static_cast<std::size_t>(k)] = g.MP(sh) == 1;
      o += g.NP(sh);
    }
  }
  const int filed = std::min(ntot, static_cast<int>(type.size()) - 1);
#pragma omp parallel for schedule(static) num_threads(threads)
  for (int k = 1; k <= filed; ++k) {
    const int t = type[static_cast<std::size_t>(k)];
    const bool hull = t == 2, fs = t == 1 || t == 3;
    for (int m = 1; m <= nmot; ++m) {
      if (hull) {
        if (wet[static_cast<std::size_t>(k)] != 0) {
          ar.potnm1(m, k) = g.nvec(m, k);
          ar.potnm2(m, k) = ar.mterm(m, k);
        }
        ar.pot1loc(m, k) = val1(m)(k);
        ar.pot2loc(m, k) = val2(m)(k);
      } else if (fs) {
        ar.potnm1(m, k) = val1(m)(k);
        ar.potnm2(m, k) = val2(m)(k);
      }
      if (nev >= 1 && m <= 6) {
        off.lfc1_hull(m, k) = hull ? sol1(m)(k) : 0.0f;
        off.lfc2_hull(m, k) = hull ? sol2(m)(k) : 0.0f;
        off.lfc1_fs(m, k) = fs ? sol1(m)(k) : 0.0f;
        off.lfc2_fs(m, k) = fs ? sol2(m)(k) : 0.0f;
      }
    }
  }

  if (!a.SPLINES)
    for (int m = 1; m <= nmot; ++m) {
      LOCAL_VELOCITY_FD(nmot, a.nsheet, g.NP1, g.NP2, g.grid_tangents_inv, val1(m), ar.v1loc, m, ar.potnm1);
      LOCAL_VELOCITY_FD(nmot, a.nsheet, g.NP1, g.NP2, g.grid_tangents_inv, val2(m), ar.v2loc, m, ar.potnm2);
    }

  // The wet hull points: velocities and pressure coefficients; what the detail record shows.
  struct DetailValues {
    std::array<float, 2> d1{0.0f, 0.0f}, d2{0.0f, 0.0f};
    float dn1 = 0.0f, dn2 = 0.0f;
  };
  std::vector<DetailValues> detail(static_cast<std::size_t>(nmot + 1));
  bool detail_wet = false;
  const std::vector<int>& bodpan = g.types.bodpan_list;
#pragma omp parallel for schedule(static) num_threads(threads)
  for (int n = 1; n <= a.nbodpan; ++n) {
    const int p = bodpan[static_cast<std::size_t>(n - 1)];
    const HullStencil h = hull_stencil(type, p);
    for (int m = 1; m <= nmot; ++m) {
      DetailValues d;
      if (a.SPLINES) {
        d.d1 = spline_derivatives(sol1(m), h);
        d.d2 = spline_derivatives(sol2(m), h);
        d.dn1 = ar.potnm1(m, p);
        d.dn2 = ar.potnm2(m, p);
        velocity_from_derivatives(ar.v1loc, m, p, d.d1[0], d.d1[1], d.dn1);
        velocity_from_derivatives(ar.v2loc, m, p, d.d2[0], d.d2[1], d.dn2);
      }
      ar.ploc_acc(m, p) = -ar.pot1loc(m, p);
      ar.ploc_vel(m, p) = dot_w(ar, p, ar.v1loc, m) - ar.pot2loc(m, p);
      if (a.IFPLD != 0) {
        ar.ploc_dis(m, p) = dot_w(ar, p, ar.v2loc, m);
      } else {
        ar.ploc_dis(m, p) = 0.0f;
        for (int r = 1; r <= 3; ++r) ar.v2loc(r, m, p) = 0.0f;
        ar.pot2loc(m, p) = 0.0f;
        ar.potnm2(m, p) = 0.0f;
      }
      if (p == a.detail_point) {
        detail[static_cast<std::size_t>(m)] = d;
        detail_wet = true;
      }
    }
  }

  // The hull sums, mode by mode in the order of the wet points.
  const float sigma = a.isym != 0 ? 2.0f : 1.0f;
  for (int m = 1; m <= nmot; ++m)
    for (int n = 1; n <= a.nbodpan; ++n) {
      const int p = bodpan[static_cast<std::size_t>(n - 1)];
      const float area = g.panel_moments(1, p);
      for (int j = 1; j <= nmot; ++j) {
        const float an = sigma * area * g.nvec(j, p);
        ar.local_added_mass(j, m) -= ar.ploc_acc(m, p) * an;
        ar.local_damping(j, m) -= ar.ploc_vel(m, p) * an;
        ar.local_stiffness(j, m) -= ar.ploc_dis(m, p) * an;
      }
    }
  if (detail_wet)
    for (int m = 1; m <= nmot; ++m) {
      const DetailValues& d = detail[static_cast<std::size_t>(m)];
      const int p = a.detail_point;
      detail_line(a.detail_unit);
      detail_line(a.detail_unit, "Local flow mode: ", m);
      detail_block(a.detail_unit, '1', "Unit velocity...", d.d1, d.dn1, ar.v1loc, m, p);
      detail_block(a.detail_unit, '2', "Unit displacement...", d.d2, d.dn2, ar.v2loc, m, p);
    }

  // Free-surface collocation points: the velocity is the vertical normal derivative.
  int o = 0;
  for (int sh = 1; sh <= a.nsheet; ++sh) {
    if (g.KP(sh) == panel_model::kFreeSurfaceSheet)
      for (int k = o + 1; k <= o + g.NP(sh); ++k) {
        if (g.indom(k) < 1) continue;
        for (int m = 1; m <= nmot; ++m) {
          ar.v1loc(1, m, k) = 0.0f;
          ar.v1loc(2, m, k) = 0.0f;
          ar.v1loc(3, m, k) = ar.potnm1(m, k);
          ar.v2loc(1, m, k) = 0.0f;
          ar.v2loc(2, m, k) = 0.0f;
          ar.v2loc(3, m, k) = ar.potnm2(m, k);
        }
      }
    o += g.NP(sh);
  }

  // A half model: a symmetric mode and an antisymmetric one do not couple.
  if (a.isym == 1)
    for (int m = 1; m <= nmot; ++m)
      for (int j = 1; j <= nmot; ++j)
        if (ar.mode_is_sym(j) != ar.mode_is_sym(m)) {
          ar.local_added_mass(j, m) = 0.0f;
          ar.local_damping(j, m) = 0.0f;
          ar.local_stiffness(j, m) = 0.0f;
        }

  if (a.shippar_unit > 0) print_coefficients(a);
  if (given(a.FILE_APRS)) write_vm_file(a);
  if (nev >= 1)
    LOCALOFF(a.isym, a.nsheet, g.NP, g.KP, ntot, a.ntota, ar.pot1loc, off, ar.pot2loc, g.nvec, ar.mterm, a.SPEEDX,
             a.SPEEDY);
}

void local_main_call(input::KelvoInp& items, RunControl& runctl) {
  (void)runctl;
  const pm::Grid& g = pm::grid;
  LocalArgs a;
  a.nmot = arrays.nmot;
  a.lis = LISTING_UNIT;
  a.shippar_unit = result_files.shippar_unit;
  a.isym = g.isym;
  a.nsheet = g.npatch;
  a.ntot = arrays.ntot;
  a.ntota = arrays.ntota;
  a.DENSITY = items.DENSITY;
  a.GRAV = items.GRAV;
  a.nbodpan = g.types.nbodpan;
  a.FILESTATUS = items.FILESTATUS;
  a.SPLINES = items.SPLINES;
  a.maxsh = arrays.maxsh;
  a.npoint = arrays.ntot_all;
  a.vm_unit = &local_flow.vm_unit;
  a.FILE_APRS = items.FILE_APRS;
  a.detail_point = local_flow.detail_point;
  a.detail_unit = local_flow.detail_unit;
  a.IFPLD = items.IFPLD;
  a.INFINVS = items.INFINVS;
  a.ALENGTH = items.ALENGTH;
  a.SPEEDX = items.SPEEDX;
  a.SPEEDY = items.SPEEDY;
  const LocalArrays bound = local_arrays(arrays);
  a.arrays = &bound;
  LOCAL(a);
}

}  // namespace kelvo::solver
