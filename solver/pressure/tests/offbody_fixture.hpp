#pragma once
// Off-body arrays for noff points (the first nuser of them user points), each with its own
// seven evaluation points (the point and the pairs at +-h along x, y and z), so that a
// potential linear in space at the evaluation points gives its gradient at the point exactly.
#include <cmath>

#include "solver/core/arrays.hpp"

namespace kelvo::solver::test {

inline constexpr float kEvalStep = 0.05f;

struct OffbodyRig {
  int noff = 0, nuser = 0, isym = 0, ntot = 4;
  FArray<float, 2> phi_hist, phi_hist_asym;  // grid entries: unread by points of the first kind
  FArray<float, 3> vel_hist, vel_hist_a;

  // xyz(3, noff): the points in the body frame.
  OffbodyRig(const FArray<float, 2>& xyz, int nuser_, int isym_) : noff(xyz.extent(2)), nuser(nuser_), isym(isym_) {
    OffBodyArraysModule& o = offbody_arrays;
    o = {};
    auto& f = o.file;
    f.NOFF = noff;
    f.NOFFUDF = nuser;
    f.NEV = 7 * noff;
    const bool half = isym == 1;
    o.noff2 = half ? 2 * noff : noff;
    o.noff_asym = half ? f.NEV : 1;
    const int n2 = o.noff2, pa = half ? noff : 1, ea = half ? f.NEV : 1, nev = f.NEV;
    auto& t = f.tables;
    t.off_type.resize(noff);
    t.off_index.resize(noff);
    t.off_elem.resize(noff);
    t.off_xyz.resize(3, noff);
    t.fp_xyz.resize(3, nev);
    for (int j = 1; j <= noff; ++j) {
      t.off_type(j) = 1;
      t.off_index(j) = 7 * (j - 1) + 1;
      t.off_elem(j) = 0;
      for (int c = 1; c <= 3; ++c) t.off_xyz(c, j) = xyz(c, j);
      for (int e = 0; e < 7; ++e) {
        for (int c = 1; c <= 3; ++c) t.fp_xyz(c, 7 * (j - 1) + 1 + e) = xyz(c, j);
        if (e > 0) t.fp_xyz((e + 1) / 2, 7 * (j - 1) + 1 + e) += (e % 2 == 1 ? -kEvalStep : kEvalStep);
      }
    }
    const Bounds lv5(1, 5), lv3(3, 5);
    o.phi_off.resize(lv5, nev);
    o.phi_off_a.resize(lv5, ea);
    o.off_phi.resize(lv5, noff);
    o.off_phi_a.resize(lv5, pa);
    o.off_vdist.resize(lv5, 3, noff);
    o.off_vdist_a.resize(lv5, 3, pa);
    for (auto* a : {&o.obphi, &o.obvx, &o.obvy, &o.obvz, &o.obbern, &o.off_inc_press, &o.off_depth}) a->resize(noff);
    o.off_inc_press_a.resize(pa);
    o.offvel_mem.resize(3, noff);
    o.off_vel_total.resize(3, n2);
    o.off_phit_total.resize(n2);
    o.off_phit_parts.resize(5, n2);
    o.offvel_hist.resize(lv5, 3, n2);
    o.offbern_hist.resize(lv5, n2);
    o.off_dist_press.resize(lv3, noff);
    o.off_dist_press_a.resize(lv3, pa);
    o.off_pres_total.resize(n2);
    for (auto* a : {&o.off_pot1, &o.off_vel1x, &o.off_vel1y, &o.off_vel1z, &o.off_pot2, &o.off_vel2x, &o.off_vel2y,
                    &o.off_vel2z, &o.offloc_acc, &o.offloc_vel, &o.offloc_dis})
      a->resize(6, noff);
    auto zero = [](auto&... arr) { (arr.fill(0.0f), ...); };
    zero(o.phi_off, o.phi_off_a, o.off_phi, o.off_phi_a, o.off_vdist, o.off_vdist_a, o.obphi, o.obvx, o.obvy, o.obvz,
         o.obbern, o.off_inc_press, o.off_depth, o.off_inc_press_a, o.offvel_mem, o.off_vel_total, o.off_phit_total,
         o.off_phit_parts, o.offvel_hist, o.offbern_hist, o.off_dist_press, o.off_dist_press_a, o.off_pres_total, o.off_pot1,
         o.off_vel1x, o.off_vel1y, o.off_vel1z, o.off_pot2, o.off_vel2x, o.off_vel2y, o.off_vel2z, o.offloc_acc,
         o.offloc_vel, o.offloc_dis);
    phi_hist.resize(lv5, ntot);
    phi_hist_asym.resize(lv5, ntot);
    vel_hist.resize(lv5, 3, ntot);
    vel_hist_a.resize(lv5, 3, ntot);
    zero(phi_hist, phi_hist_asym, vel_hist, vel_hist_a);
  }

  // The potential c + g . (x - x_j) at the evaluation points of point j, level lv.
  static void linear_field(FArray<float, 2>& evalphi, int lv, int j, float c, const float (&g)[3]) {
    const auto& t = offbody_arrays.file.tables;
    for (int e = 7 * (j - 1) + 1; e <= 7 * j; ++e) {
      float v = c;
      for (int k = 1; k <= 3; ++k) v += g[k - 1] * (t.fp_xyz(k, e) - t.off_xyz(k, j));
      evalphi(lv, e) = v;
    }
  }
};

}  // namespace kelvo::solver::test
