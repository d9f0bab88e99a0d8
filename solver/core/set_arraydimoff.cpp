// SET_ARRAYDIMOFF: the off-body point file read back, and the off-body working arrays.
#include <algorithm>

#include "panel_model/jouxoff.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "solver/core/arrays.hpp"
#include "solver/core/arrays_detail.hpp"

namespace kelvo::solver {

// Reads the off-body point file and sizes the off-body arrays from its counts and from the
// symmetry of the panel model. SET_ARRAYDIM must have run first, because isym comes from arrays.
// On a mirrored model the totals cover both sides and the antisymmetric arrays get their full
// size; otherwise those shrink to extent 1. A failed read or allocation stops the run, and all
// arrays allocated here end up zeroed.
OffBodyArraysModule offbody_arrays;

bool OffBodyArraysModule::has(std::string_view name) const {
  return std::find(allocated.begin(), allocated.end(), name) != allocated.end();
}

void SET_ARRAYDIMOFF(int lis, int unit, int ntot, int infwadd, int noffudf) {
  OffBodyArraysModule& o = offbody_arrays;
  // Cleared before the test, so noff2 is 0 after an early return and shows that there are no
  // off-body points.
  o.noff2 = 0;
  if (!o.jou_files_open || (noffudf <= 0 && infwadd != 1)) return;

  const int isym = arrays.isym;
  panel_model::JouxoffExpect e;
  e.isym = isym;
  e.infwadd = infwadd;
  e.ntot = ntot;
  // The reader gets the same memory limit as the allocations below, because it stores data of its
  // own and can report a lack of memory.
  e.max_array_bytes = o.max_array_bytes;
  std::string message;
  const int status = panel_model::read_jouxoff(unit, e, o.file, message);
  (void)fio::CLOSE(unit);
  // Built before the status is tested, since fail() writes its message through this object and its
  // routine tag.
  ArrayAllocator alloc(lis, o.allocated, o.max_array_bytes, ArrayAllocator::kArraydimoff);
  if (status == panel_model::JOUXOFF_NO_MEMORY) alloc.fail();
  if (status != panel_model::JOUXOFF_OK) arraydim_error(lis, {message});

  const panel_model::JouxoffData& f = o.file;
  const bool mirrored = isym == 1;
  const int noff = f.NOFF, nev = f.NEV;
  // With 10 points, 12 evaluation points and ntot 30, a mirrored model gives noff2 20, noff_asym
  // 12, pa 10, ea 12 and ma 30. Without mirroring noff2 is 10 and the other four are 1.
  o.noff2 = mirrored ? 2 * noff : noff;
  o.noff_asym = mirrored ? nev : 1;
  const int pa = mirrored ? noff : 1;   // points of the antisymmetric per-point arrays
  const int ea = mirrored ? nev : 1;    // evaluation points of the antisymmetric history
  const int ma = mirrored ? ntot : 1;   // columns of the antisymmetric matrices
  const int n2 = o.noff2;
  const Bounds lv5(1, 5), lv3(3, 5);

  alloc("off_rows_k", o.off_rows_k, nev, ntot);
  alloc("off_rows_u", o.off_rows_u, nev, ntot);
  alloc("off_rows_k_a", o.off_rows_k_a, o.noff_asym, ma);
  alloc("off_rows_u_a", o.off_rows_u_a, o.noff_asym, ma);
  alloc("obphi", o.obphi, noff);
  alloc("obvx", o.obvx, noff);
  alloc("obvy", o.obvy, noff);
  alloc("obvz", o.obvz, noff);
  alloc("obbern", o.obbern, noff);
  alloc("off_local_eval_1", o.off_local_eval_1, 6, nev);
  alloc("off_local_eval_2", o.off_local_eval_2, 6, nev);
  // The table is used twice, for the allocation and for the zeroing at the end, so an array added
  // here gets both.
  const struct {
    const char* name;
    FArray<float, 2>* a;
  } local[11] = {{"off_pot1", &o.off_pot1},     {"off_vel1x", &o.off_vel1x},   {"off_vel1y", &o.off_vel1y},
                 {"off_vel1z", &o.off_vel1z},   {"off_pot2", &o.off_pot2},     {"off_vel2x", &o.off_vel2x},
                 {"off_vel2y", &o.off_vel2y},   {"off_vel2z", &o.off_vel2z},   {"offloc_acc", &o.offloc_acc},
                 {"offloc_vel", &o.offloc_vel}, {"offloc_dis", &o.offloc_dis}};
  for (const auto& l : local) alloc(l.name, *l.a, 6, noff);
  alloc("phi_off", o.phi_off, lv5, nev);
  alloc("phi_off_a", o.phi_off_a, lv5, ea);
  alloc("phioff_mem", o.phioff_mem, nev);
  // Arrays with n2 columns hold the points of both sides, while the separate symmetric and
  // antisymmetric parts use noff and pa.
  alloc("offbern_hist", o.offbern_hist, lv5, n2);
  alloc("offvel_hist", o.offvel_hist, lv5, 3, n2);
  alloc("off_dist_press", o.off_dist_press, lv3, noff);
  alloc("off_dist_press_a", o.off_dist_press_a, lv3, pa);
  alloc("off_phi", o.off_phi, lv5, noff);
  alloc("off_phi_a", o.off_phi_a, lv5, pa);
  alloc("off_vdist", o.off_vdist, lv5, 3, noff);
  alloc("off_vdist_a", o.off_vdist_a, lv5, 3, pa);
  alloc("offbern_sum", o.offbern_sum, noff);
  alloc("off_memflow_point", o.off_memflow_point, noff);
  alloc("offvel_mem", o.offvel_mem, 3, noff);
  alloc("off_inc_press", o.off_inc_press, noff);
  alloc("off_depth", o.off_depth, noff);
  alloc("off_inc_press_a", o.off_inc_press_a, pa);
  alloc("off_depth_a", o.off_depth_a, pa);
  alloc("off_phit_total", o.off_phit_total, n2);
  alloc("off_vel_total", o.off_vel_total, 3, n2);
  alloc("off_phit_parts", o.off_phit_parts, 5, n2);
  alloc("off_pres_total", o.off_pres_total, n2);

  o.series_units.fill(0);
  auto zero = [](auto&... arr) { (arr.fill(0), ...); };
  zero(o.off_rows_k, o.off_rows_u, o.off_rows_k_a, o.off_rows_u_a, o.obphi, o.obvx, o.obvy, o.obvz, o.obbern,
       o.off_local_eval_1, o.off_local_eval_2, o.phi_off, o.phi_off_a, o.phioff_mem, o.offbern_hist, o.offvel_hist,
       o.off_dist_press, o.off_dist_press_a, o.off_phi, o.off_phi_a, o.off_vdist, o.off_vdist_a, o.offbern_sum, o.off_memflow_point, o.offvel_mem, o.off_inc_press, o.off_depth,
       o.off_inc_press_a, o.off_depth_a, o.off_phit_total, o.off_vel_total, o.off_phit_parts,
       o.off_pres_total);
  // These eleven are left out of the list above and get their zeros through the table.
  for (const auto& l : local) l.a->fill(0);
}

}  // namespace kelvo::solver
