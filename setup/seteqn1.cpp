// SETEQN1: the collocation equations assembled element by element. For every interior
// element X the influence routine gives the integrals of the element (source and normal-
// derivative kernel, unit density) and of its nine basis functions at every collocation
// point; they are scattered into column X of the known-value matrix and into the columns of
// the element's nine coefficients. The signs are those of SETEQN with the known-value rows
// already negated.
#include <cmath>
#include <ctime>
#include <new>
#include <string>

#include "panel_model/continuity.hpp"
#include "panel_model/panel_model.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "setup/influence.hpp"
#include "setup/journals.hpp"
#include "setup/seteqn1.hpp"
#include "setup/seteqn_rows.hpp"
#include "setup/setup_main.hpp"

namespace kelvo::setup {

namespace {

namespace pm = kelvo::panel_model;

using seteqn_rows::cpu_seconds;
using seteqn_rows::msg;

struct ElementIntegrals {
  FArray<float, 2> elem_s, basis_s, elem_a, basis_a;  // (N, 12), (N, 18), (N, 12), (N, 18)
  FArray<int, 1> work[4];                             // of the distance-class routine
};

void element_integrals(const SeteqnArgs& a, int x, float depth, ElementIntegrals& e) {
  if (a.infmeth < 0) {
    geticv1(a.lis, a.isym, x, a.npatch, a.ntot, e.elem_s, e.basis_s, e.elem_a, e.basis_a, a.ispline,
            stencil_weights, depth);
  } else if (a.infmeth == 0) {
    getic2b(a.lis, a.isym, x, a.ntot, e.work[0], e.work[1], e.work[2], e.work[3], e.elem_s, e.basis_s, e.elem_a,
            e.basis_a, a.sea_depth);
  } else {
    getic2a(a.lis, a.isym, a.infmeth, x, a.ntot, e.elem_s, e.basis_s, e.elem_a, e.basis_a, depth);
  }
}

// Scatters the integrals of element x (of a sheet of type kp) over the field points. A border
// coefficient carries no integral equation: its row takes nothing, whatever the influence
// routine left at its collocation point.
void scatter(int n, int kp, int x, const FArray<float, 2>& elem, const FArray<float, 2>& basis, FArray<float, 2>& amat,
             FArray<float, 2>& rhsmat) {
  const pm::Grid& g = pm::grid;
  const int* indom = &g.indom(1);
  const float sign = kp == panel_model::kHullSheet ? 1.0f : -1.0f;
  for (int k = 1; k <= 9; ++k) {
    const int col = g.spline_stencil(k, x);
    float* dst = &amat(1, col);
    const float* src = &basis(1, kp == panel_model::kHullSheet ? 9 + k : k);
    for (int f = 0; f < n; ++f)
      if (indom[f] != 0) dst[f] += sign * src[f];
  }
  float* dst = &rhsmat(1, x);
  const float* src = &elem(1, kp == panel_model::kHullSheet ? 1 : 7);
  for (int f = 0; f < n; ++f)
    if (indom[f] != 0) dst[f] += sign * src[f];
}

void add_free_term(int kp, int x, FArray<float, 2>& amat, FArray<float, 2>& rhsmat) {
  const pm::Grid& g = pm::grid;
  if (kp == panel_model::kHullSheet) {
    for (int k = 1; k <= 9; ++k) amat(x, g.spline_stencil(k, x)) += free_term_weighted[k - 1];
  } else {
    rhsmat(x, x) -= free_term;
  }
}

}  // namespace

void SETEQN1(const SeteqnArgs& a, int infbnd) {
  const pm::Grid& g = pm::grid;
  const int n = a.ntot;
  const bool anti = a.isym != 0;
  FArray<float, 2> amat, amata, rhsmat, rhsmata;
  ElementIntegrals e;
  try {
    amat.resize(n, n);
    rhsmat.resize(n, n);
    e.elem_s.resize(n, 12);
    e.basis_s.resize(n, 18);
    e.elem_a.resize(n, 12);
    e.basis_a.resize(n, 18);
    for (auto& w : e.work) w.resize(Bounds(n));
  } catch (const std::bad_alloc&) {
    msg(a.lis, "ERROR: Insufficient memory for arrays in seteqn1.");
    STOP_PROGRAM(1);
  }
  if (anti) {
    try {
      amata.resize(n, n);
      rhsmata.resize(n, n);
    } catch (const std::bad_alloc&) {
      msg(a.lis, "ERROR: Insufficient memory for antisymm. data.");
      STOP_PROGRAM(1);
    }
  }
  if (infbnd == 2) {
    msg(a.lis, "ERROR: Not yet available");
    STOP_PROGRAM(1);
  }
  const float t0 = cpu_seconds();
  influence_state.getic2b_failures = 0;
  for (auto* m : {&amat, &rhsmat, &amata, &rhsmata}) m->fill(0.0f);
  int x = 0;
  for (int p = 1; p <= a.npatch; ++p) {
    const int nj = g.NP1(p), ni = g.NP2(p), kp = g.KP(p);
    for (int i = 1; i <= ni; ++i) {
      for (int j = 1; j <= nj; ++j) {
        ++x;
        if (g.indom(x) != 0) {
          element_integrals(a, x, -1.0f, e);
          scatter(n, kp, x, e.elem_s, e.basis_s, amat, rhsmat);
          add_free_term(kp, x, amat, rhsmat);
          if (anti) {
            scatter(n, kp, x, e.elem_a, e.basis_a, amata, rhsmata);
            add_free_term(kp, x, amata, rhsmata);
          }
          if (a.sea_depth > 0.0f && a.infmeth != 0) {
            element_integrals(a, x, a.sea_depth, e);
            scatter(n, kp, x, e.elem_s, e.basis_s, amat, rhsmat);
            if (anti) scatter(n, kp, x, e.elem_a, e.basis_a, amata, rhsmata);
          }
        }
        // border row: the vanishing second difference along the border (corners along j).
        // With continuity rows (INFBND = 0) it stands for the rows the continuity step does
        // not rebuild (corners, edges where sheets meet), which would otherwise stay empty.
        int step = 0;
        if (j == 1) step = 1;
        else if (j == nj) step = -1;
        else if (i == 1) step = nj;
        else if (i == ni) step = -nj;
        if (step != 0) {
          for (FArray<float, 2>* m : {&amat, &amata}) {
            if (m == &amata && !anti) continue;
            (*m)(x, x) = 1.0f;
            (*m)(x, x + step) = -2.0f;
            (*m)(x, x + 2 * step) = 1.0f;
          }
        }
        if (infbnd != 1) continue;
        // velocity records at this row's collocation point, per flagged interior hull unknown
        // by its own number (the hull patches may stand anywhere in the patch order)
        int off = 0;
        for (int q = 1; q <= a.npatch; ++q) {
          if (g.KP(q) == panel_model::kHullSheet && g.MP(q) != 0)
            for (int col = off + 1; col <= off + g.NP(q); ++col)
              if (g.indom(col) != 0)
                GETVEL(a.isym, g.xct(1, x), g.xct(2, x), g.xct(3, x), col, a.jou4, a.sea_depth, a.lis);
          off += g.NP(q);
        }
      }
    }
  }
  const float t1 = cpu_seconds();
  e = ElementIntegrals{};
  if (infbnd == 0) {
    if (pm::FIND_CONNECTIVITY(a.lis, a.isym, a.npatch, g.indom, g.NP1, g.NP2, g.KP, g.panel_corners) != 0)
      STOP_PROGRAM(1);
    if (pm::WRITE_CONNECTIVITY_INFO(g.xct) != 0) {
      msg(a.lis, "ERROR: Not able to write connectivity.info");
      STOP_PROGRAM(1);
    }
    pm::sheet_continuity(a.lis, n, a.isym, g.xct, g.NP1, amat, amata);
    pm::FREE_CONNECTIVITY();
  }
  seteqn_rows::scale_rows(n, amat, rhsmat);
  if (anti) seteqn_rows::scale_rows(n, amata, rhsmata);
  seteqn_rows::write_rows(a, a.jou1, rhsmat, "SETEQN1");
  if (anti) seteqn_rows::write_rows(a, a.jou1a, rhsmata, "SETEQN1");
  const float t2 = cpu_seconds();
  rhsmata = FArray<float, 2>();
  seteqn_rows::factorise_systems(a, amat, amata, rhsmat, true);
  const float t3 = cpu_seconds();
  msg(a.lis, "time spent on panel integral:        ", t1 - t0);
  msg(a.lis, "time spent on boundary condition:    ", t2 - t1);
  msg(a.lis, "time spent on matrix factorization:  ", t3 - t2);
  if (influence_state.getic2b_failures > 0)
    msg(a.lis, "WARNING: adaptive panel integrations of getic2b that failed (values used as they stand): " +
                   std::to_string(influence_state.getic2b_failures));
}

void assembly_elements_stage(int lis, int infbnd, int infinvs) {
  SeteqnArgs a = run_seteqn_args(lis, infinvs);
  SETEQN1(a, infbnd);
}

}  // namespace kelvo::setup
