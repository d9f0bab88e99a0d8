// The local flow of the rigid-body modes at the off-body points.
#include <cstddef>
#include <vector>

#include "panel_model/neighbourhood.hpp"
#include "panel_model/sheet_kinds.hpp"
#include "platform/dense.hpp"
#include "platform/lapack.hpp"
#include "services/threads.hpp"
#include "solver/core/arrays.hpp"
#include "solver/setup/local_flow.hpp"
#include "solver/core/messages.hpp"

namespace kelvo::solver {

namespace {

// 1 / (4 pi) as the off-body rows take it.
constexpr float inv_four_pi = 0.07957747f;

// The modes of one row set with their inputs: column 2i - 1 the unit-velocity problem of the
// i-th mode, column 2i the unit-displacement problem.
struct RowSet {
  std::vector<int> modes;
  const FArray<float, 2>* rows_u = nullptr;  // (nev, ntot) rows on the solved coefficients
  const FArray<float, 2>* rows_k = nullptr;  // (nev, ntot) rows on the known values
};

// e = (U u + K b) / (4 pi) for every column of the row set: e(nev, 2 modes).
FArray<float, 2> evaluation_potentials(const RowSet& r, int nsheet, const FArray<int, 1>& count,
                                       const FArray<int, 1>& type, int ntot, const LocalOffTables& t,
                                       const FArray<float, 2>& nvec, const FArray<float, 2>& mterm) {
  int ncol = static_cast<int>(2 * r.modes.size());
  FArray<float, 2> u(ntot, ncol), b(ntot, ncol);
  u.fill(0.0f);
  b.fill(0.0f);
  for (std::size_t i = 0; i < r.modes.size(); ++i) {
    const int k = r.modes[i];
    const long c1 = static_cast<long>(2 * i + 1), c2 = c1 + 1;
    int off = 0;
    for (int sh = 1; sh <= nsheet; ++sh) {
      for (int p = off + 1; p <= off + count(sh); ++p) {
        if (type(sh) == panel_model::kHullSheet) {
          u(p, c1) = t.lfc1_hull(k, p);
          u(p, c2) = t.lfc2_hull(k, p);
          b(p, c1) = nvec(k, p);
          b(p, c2) = mterm(k, p);
        } else if (type(sh) == panel_model::kFreeSurfaceSheet) {
          u(p, c1) = t.lfc1_fs(k, p);
          u(p, c2) = t.lfc2_fs(k, p);
        }
      }
      off += count(sh);
    }
  }
  int nev = offbody_arrays.file.NEV;
  FArray<float, 2> e(nev, ncol);
  const int threads = services::thread_counts().blas;
  dense::gemm('N', 'N', nev, ncol, ntot, inv_four_pi, r.rows_u->data(), nev, u.data(), ntot, 0.0f, e.data(), nev,
              threads);
  dense::gemm('N', 'N', nev, ncol, ntot, inv_four_pi, r.rows_k->data(), nev, b.data(), ntot, 1.0f, e.data(), nev,
              threads);
  return e;
}

// Potential and velocity of one local flow of mode k at every off-body point from its
// evaluation-point potentials (column c of e) and its nodal potentials and velocities.
void off_body_values(const FArray<float, 2>& e, long c, int k, const FArray<float, 2>& pot, const FArray<float, 3>& vel,
                     int isym, FArray<float, 2>& out_pot, FArray<float, 2>& out_vx, FArray<float, 2>& out_vy,
                     FArray<float, 2>& out_vz) {
  OffBodyArraysModule& ob = offbody_arrays;
  const int nev = ob.file.NEV, noff = ob.file.NOFF;
  const long ntot = pot.ubound(2);
  FArray<float, 1> ev(nev), nodal(ntot);
  FArray<float, 2> nodal_grad(3, ntot);
  for (int q = 1; q <= nev; ++q) ev(q) = e(q, c);
  for (long p = 1; p <= ntot; ++p) {
    nodal(p) = pot(k, p);
    for (int d = 1; d <= 3; ++d) nodal_grad(d, p) = vel(d, k, p);
  }
  FArray<float, 1> value(noff), gx(noff), gy(noff), gz(noff);
  for (auto* x : {&value, &gx, &gy, &gz}) x->fill(0.0f);
  panel_model::GRAD_FROM_NEIGHBOURS(ev, value, gx, gy, gz, noff, nodal, nodal_grad, isym, k % 2 == 0 ? 1 : 0,
                                    ob.file.tables);
  for (int p = 1; p <= noff; ++p) {
    out_pot(k, p) = value(p);
    out_vx(k, p) = gx(p);
    out_vy(k, p) = gy(p);
    out_vz(k, p) = gz(p);
  }
}

}  // namespace

void LOCALOFF(int isym, int nsheet, const FArray<int, 1>& count, const FArray<int, 1>& type, int ntot, int ntota,
              const FArray<float, 2>& pot1loc, const LocalOffTables& t, const FArray<float, 2>& pot2loc,
              const FArray<float, 2>& nvec, const FArray<float, 2>& mterm, float SPEEDX, float SPEEDY) {
  (void)ntota;
  trace_line("Enter LOCALOFF...");
  OffBodyArraysModule& ob = offbody_arrays;
  const SolverArraysModule& ar = arrays;
  const int noff = ob.file.NOFF;

  // Modes 2, 4, 6 of a half model take the antisymmetric rows.
  RowSet sym{{}, &ob.off_rows_u, &ob.off_rows_k}, asym{{}, &ob.off_rows_u_a, &ob.off_rows_k_a};
  for (int k = 1; k <= 6; ++k) (isym != 0 && k % 2 == 0 ? asym : sym).modes.push_back(k);

  for (const RowSet* r : {&sym, &asym}) {
    if (r->modes.empty()) continue;
    const FArray<float, 2> e = evaluation_potentials(*r, nsheet, count, type, ntot, t, nvec, mterm);
    for (std::size_t i = 0; i < r->modes.size(); ++i) {
      const int k = r->modes[i];
      const long c1 = static_cast<long>(2 * i + 1);
      for (int q = 1; q <= ob.file.NEV; ++q) {
        ob.off_local_eval_1(k, q) = e(q, c1);
        ob.off_local_eval_2(k, q) = e(q, c1 + 1);
      }
      off_body_values(e, c1, k, pot1loc, ar.v1loc, isym, ob.off_pot1, ob.off_vel1x, ob.off_vel1y, ob.off_vel1z);
      off_body_values(e, c1 + 1, k, pot2loc, ar.v2loc, isym, ob.off_pot2, ob.off_vel2x, ob.off_vel2y, ob.off_vel2z);
      for (int p = 1; p <= noff; ++p) {
        const float wx = SPEEDX - ob.obvx(p), wy = SPEEDY - ob.obvy(p), wz = -ob.obvz(p);
        ob.offloc_acc(k, p) = -ob.off_pot1(k, p);
        ob.offloc_vel(k, p) = wx * ob.off_vel1x(k, p) + wy * ob.off_vel1y(k, p) + wz * ob.off_vel1z(k, p) -
                              ob.off_pot2(k, p);
        ob.offloc_dis(k, p) = wx * ob.off_vel2x(k, p) + wy * ob.off_vel2y(k, p) + wz * ob.off_vel2z(k, p);
      }
    }
  }
}

}  // namespace kelvo::solver
