// The working arrays of SET_ARRAYDIM, allocated in their fixed order, and the ones that start
// at zero.
#include <algorithm>
#include <climits>

#include "input/body_mass.hpp"
#include "input/inslv.hpp"
#include "input/kelvo_inp_items.hpp"
#include "panel_model/drygeo.hpp"
#include "panel_model/kinematics.hpp"
#include "panel_model/panel_model.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "solver/core/arrays_detail.hpp"

namespace kelvo::solver {

std::string trimmed(std::string_view s) {
  const auto n = s.find_last_not_of(" \0", std::string_view::npos, 2);
  return n == std::string_view::npos ? std::string{} : std::string(s.substr(0, n + 1));
}

bool given(std::string_view file) {
  const std::string t = trimmed(file);
  return !t.empty() && t != "0";
}

void free_text(int unit, std::string_view text) { (void)(fio::Writer(unit, "*") << text).finish(); }

void arraydim_error(int lis, const std::vector<std::string>& lines) {
  for (const auto& l : lines) free_text(lis, l);
  STOP_PROGRAM(0);
}

void debug_write_error(int lis) { arraydim_error(lis, {"ERROR: Not able to write into debug.log."}); }

void ArrayAllocator::check_size(long long element_bytes, std::initializer_list<long long> extents) {
  long long n = element_bytes;
  for (const long long e : extents) {
    if (e > 0 && n > LLONG_MAX / e) fail();
    n *= std::max(0LL, e);
  }
  if (n > limit_) fail();
}

void ArrayAllocator::sized_elsewhere(const char* name, std::initializer_list<long long> largest,
                                     const std::function<void()>& f) {
  check_size(4, largest);
  try {
    f();
  } catch (const std::bad_alloc&) {
    fail();
  }
  names_.emplace_back(name);
}

void ArrayAllocator::fail() {
  (void)(fio::Writer(lis_, "*")).finish();
  free_text(lis_, routine_ == kArraydim ? "ERROR: Detected in SET_ARRAYDIM:" : "ERROR detected in SET_ARRAYDIMOFF:");
  free_text(lis_, "Can't Allocate required memory");
  (void)(fio::Writer(lis_, "*")).finish();
  STOP_PROGRAM(0);
}

void allocate_first_group(const SetArraydimArgs& a, SolverArraysModule& m, ArrayAllocator& alloc) {
  const int nt = m.ntot, nm = m.nmot, np = m.npan, na = m.ntot_all;
  // spline grid and point geometry: the panel-model reader's arrays
  alloc.sized_elsewhere("grid", {std::max(15, nm), na}, [&] {
    panel_model::GridDims d;
    d.nmot = nm;
    d.maxsh = m.maxsh;
    d.maxn = m.maxn;
    d.ntot = nt;
    d.isym = m.isym == 1 ? 1 : 0;
    d.npan_dry = m.npan_dry;
    d.npan = np;
    panel_model::allocate_grid(panel_model::grid, d);
  });
  alloc("outno", m.outno, nt);
  alloc("veldif", m.veldif, 3, nt);
  alloc.sized_elsewhere("dry_sheet_list", {2, m.nsheet2},
                        [&] { panel_model::dry_part.dry_sheet_list.resize(2, m.nsheet2); });
  // mode matrices of the input and per-panel arrays
  alloc.sized_elsewhere("body_matrices", {6, nm, std::max({a.NLOAD1, a.NLOAD2, a.NLOAD3, nm})}, [&] {
    input::allocate_body_matrices(input::inslv.body, nm, std::max(0, a.NLOAD1), std::max(0, a.NLOAD2),
                                  std::max(0, a.NLOAD3));
  });
  alloc("ipan_fs", m.ipan_fs, np);
  alloc.sized_elsewhere("kinematics", {3, nm, std::max(na, m.nnodes)}, [&] {
    panel_model::allocate_kinematics(panel_model::kinematics, nm, na, np, m.nnodes);
  });
  alloc("pan_press_a", m.pan_press_a, np);
  alloc("pan_press_b", m.pan_press_b, np);
  // base flow
  alloc("bphi", m.bphi, nt);
  alloc("bitem5", m.bitem5, nt);
  alloc("bitem6", m.bitem6, nt);
  alloc("bitem7", m.bitem7, nt);
  alloc("bvx", m.bvx, nt);
  alloc("bvy", m.bvy, nt);
  alloc("bvz", m.bvz, nt);
  alloc("bvx0", m.bvx0, nt);
  alloc("bvy0", m.bvy0, nt);
  alloc("bvz0", m.bvz0, nt);
  alloc("bbern", m.bbern, nt);
  alloc("fvx", m.fvx, nt);
  alloc("fvy", m.fvy, nt);
  alloc("nbr_unknown", m.neighbours.nbr_unknown, 4, nt);
  alloc("nbr_panel", m.neighbours.nbr_panel, 4, nt);
  alloc("outno_hull", m.outno_hull, nt);
  alloc("pan_dry", m.pan_dry, np);
  alloc("pan_depth", m.pan_depth, np);
  alloc.sized_elsewhere("QUAD_DAMPING", {nm, nm, nm}, [&] {
    FArray<float, 3>& q = input::inslv.QUAD_DAMPING;
    q.resize(nm, nm, nm);
    const FArray<float, 3>& table = a.ADD_DAMP2 != nullptr ? *a.ADD_DAMP2 : input::namelist_module.ADD_DAMP2;
    for (int k = 1; k <= nm; ++k)
      for (int j = 1; j <= nm; ++j)
        for (int i = 1; i <= nm; ++i) q(i, j, k) = table(i, j, k);
  });
  // panel corners: the grid's (12, slot), with room for the dry panels
  // per-mode point arrays
  alloc("mterm", m.mterm, nm, nt);
  alloc("mterm_rhs", m.mterm_rhs, nm, nt);
  alloc("potnm1", m.potnm1, nm, nt);
  alloc("potnm2", m.potnm2, nm, nt);
  alloc("pot1loc", m.pot1loc, nm, nt);
  alloc("pot2loc", m.pot2loc, nm, nt);
  alloc("ploc_acc", m.ploc_acc, nm, nt);
  alloc("ploc_vel", m.ploc_vel, nm, nt);
  alloc("ploc_dis", m.ploc_dis, nm, nt);
  // histories of the boundary-value problem
  alloc("phi_val", m.phi_val, Bounds(1, 5), nt);
  alloc("zeta_val", m.zeta_val, Bounds(3, 5), nt);
  alloc("phin_val", m.phin_val, Bounds(3, 5), nt);
  alloc("phi_coef", m.phi_coef, Bounds(3, 5), nt);
  alloc("zeta_coef", m.zeta_coef, Bounds(3, 5), nt);
  alloc("memphi", m.memphi, nt);
  alloc("memvn", m.memvn, nt);
  alloc("memvel", m.memvel, 3, nt);
  alloc("memcoef", m.memcoef, nt);
  alloc("memcoefn", m.memcoefn, nt);
  alloc("memrec5", m.memrec5, nt);
  alloc("memrec6", m.memrec6, nt);
  alloc("phin_coef", m.phin_coef, Bounds(3, 5), nt);
  // band matrices of the finite-difference free surface
  alloc("ipvt_bmat", m.ipvt_bmat, m.nfstot);
  alloc("ipvt_bmat2", m.ipvt_bmat2, m.nfstot);
  alloc("ipvt_cmat", m.ipvt_cmat, m.nfstot);
  alloc("BMAT", m.BMAT, m.ld_bmat, m.nfstot);
  alloc("BMAT2", m.BMAT2, m.ld_bmat, m.nfstot);
  alloc("CMAT", m.CMAT, m.ld_cmat, m.nfstot);
  // dense matrices of the boundary-value problem and point work arrays
  alloc("bvp_fact", m.bvp_fact, nt, nt);
  alloc("bvp_known", m.bvp_known, nt);
  alloc("bvp_sol", m.bvp_sol, nt);
  alloc("transom_wt", m.transom_wt, nt);
  alloc("transom_x", m.transom_x, nt);
  alloc("transom_y", m.transom_y, nt);
  alloc("transom_z", m.transom_z, nt);
  alloc("transom_dzdx", m.transom_dzdx, nt);
  alloc("transom_dzdy", m.transom_dzdy, nt);
  const int nside = std::max(m.npan_all, 2 * nt);
  alloc("side_prof_a", m.side_prof_a, nside);
  alloc("side_prof_b", m.side_prof_b, nside);
  // output, waterline and local-flow work arrays (the sheet tables are the grid's)
  alloc("wl_pan_a", m.wl_pan_a, np);
  alloc("elem_out_a", m.elem_out_a, na);
  alloc("elem_out_b", m.elem_out_b, na);
  alloc("elem_vec_out", m.elem_vec_out, 3, na);
  alloc("deck_press_work", m.deck_press_work, np);
  alloc("wl_pan_b", m.wl_pan_b, np);
  alloc("elem_out_c", m.elem_out_c, na);
  alloc("fs_damp", m.fs_damp, nt);
  alloc("fd_along_idx", m.fd_along_idx, 3, nt);
  alloc("fd_along_w", m.fd_along_w, 3, nt);
  alloc("fd_across_idx", m.fd_across_idx, 3, nt);
  alloc("fd_across_w", m.fd_across_w, 3, nt);
  alloc("fd_metric", m.fd_metric, 2, 2, nt);
  alloc("fs_hist_b", m.fs_hist_b, Bounds(3, 5), nt);
  alloc("surf_vel", m.surf_vel, Bounds(1, 5), 3, nt);
  alloc("v1loc", m.v1loc, 3, nm, nt);
  alloc("v2loc", m.v2loc, 3, nm, nt);
  alloc("nbr_weight", m.neighbours.nbr_weight, 4, nt);
  m.deck_press_work.fill(0.0f);
  // arrays that depend on the journal options
  if (a.INFINVS > 0) alloc("ipvta", m.ipvta, nt);
  const bool rows = a.INFINVS >= 0 || a.IFSBC == 2;
  if (rows) alloc("bvp_rows", m.bvp_rows, nt, nt);
  if (a.IFSBC == 3) {
    alloc("dbvel", m.dbvel, 3, nt, nm);
    alloc("bvel0", m.bvel0, 3, nt);
  }
  // load and motion arrays (the mass matrix is inslv.body.mass)
  alloc("inc_conv", m.inc_conv, Bounds(4, 5), nt);
  alloc("restor_a", m.restor_a, nm, nm);
  alloc("restor_b", m.restor_b, nm, nm);
  alloc("force_hstat", m.force_hstat, nm);
  alloc("force_fpres_a", m.force_fpres_a, nm);
  const Bounds lv5(1, 5);
  alloc("svel", m.svel, lv5, nm);
  alloc("sdis", m.sdis, lv5, nm);
  alloc("sacc", m.sacc, lv5, nm);
  alloc("mode_vec_a", m.mode_vec_a, nm);
  alloc("mode_vec_b", m.mode_vec_b, nm);
  alloc("force_total", m.force_total, nm);
}

void allocate_second_group(const SetArraydimArgs& a, SolverArraysModule& m, ArrayAllocator& alloc) {
  const int nm = m.nmot, np = m.npan, nd = m.npan_dry;
  const Bounds lv5(1, 5), lv3(3, 5), lv2(4, 5);
  // group 1, always
  alloc("force_memory_flow", m.force_memory_flow, nm);
  alloc("force_froudek", m.force_froudek, nm);
  alloc("RLA", m.RLA, nm, nm);
  alloc("RLB", m.RLB, nm, nm);
  alloc("RLC", m.RLC, nm, nm);
  alloc("force_fm_osc", m.force_fm_osc, nm);
  alloc("force_viscous", m.force_viscous, nm);
  alloc("force_ftowing", m.force_ftowing, nm);
  alloc("loads_mode_vector", m.loads_mode_vector, nm);
  alloc("force_slam", m.force_slam, nm);
  alloc("force_bsflow", m.force_bsflow, nm);
  alloc("force_memory_flow_sym", m.force_memory_flow_sym, nm);
  alloc("force_memory_flow_asym", m.force_memory_flow_asym, nm);
  alloc("force_pla_slam", m.force_pla_slam, nm);
  alloc("force_totslam", m.force_totslam, nm);
  alloc("force_local_flow_added_mass", m.force_local_flow_added_mass, nm);
  alloc("force_local_flow_damping", m.force_local_flow_damping, nm);
  alloc("force_local_flow_stiffness", m.force_local_flow_stiffness, nm);
  alloc("panel_vel_records", m.panel_vel_records, 5, np, 15);
  alloc("force_totgeoprs", m.force_totgeoprs, nm);
  // group 2, load cuts (the body matrices of the cuts are sized with inslv.body)
  const struct {
    int n;
    const char* loads;
    const char* kinds;
    FArray<float, 2>* l;
    FArray<float, 3>* k;
  } cuts[3] = {{a.NLOAD1, "cut_loads_x", "cut_loads_kind_x", &m.cut_loads_x, &m.cut_loads_kind_x},
               {a.NLOAD2, "cut_loads_y", "cut_loads_kind_y", &m.cut_loads_y, &m.cut_loads_kind_y},
               {a.NLOAD3, "cut_loads_z", "cut_loads_kind_z", &m.cut_loads_z, &m.cut_loads_kind_z}};
  for (const auto& c : cuts) {
    if (c.n <= 0) continue;
    alloc(c.loads, *c.l, 6, c.n);
    alloc(c.kinds, *c.k, 6, c.n, 40);
  }
  // group 3, B-spline filters: one entry per free-surface sheet of both files
  if (a.B_FILTER) {
    const int nf = m.nsheet_fsurf;
    alloc("filter_unit", m.filter_unit, nf);
    alloc.sized_elsewhere("filter_name", {200, nf}, [&] {
      m.fs_filter.filter_files.assign(static_cast<std::size_t>(nf), std::string(200, ' '));
    });
    alloc.sized_elsewhere("filter_obj", {nf}, [&] {
      m.fs_filter.b_filter = true;
      m.fs_filter.filters.assign(static_cast<std::size_t>(nf), panel_model::BsplineFilter{});
    });
  }
  // group 4, the antisymmetric problem: full size on a mirrored half model, else placeholders
  const bool mirrored = m.isym == 1;
  const int na_ = m.ntota;
  alloc("bvp_fact_a", m.bvp_fact_a, na_, na_);
  alloc("bvp_known_a", m.bvp_known_a, na_);
  alloc("bvp_sol_a", m.bvp_sol_a, na_);
  alloc("phi_val_a", m.phi_val_a, lv5, na_);
  alloc("zeta_val_a", m.zeta_val_a, lv3, na_);
  alloc("phin_val_a", m.phin_val_a, lv3, na_);
  alloc("phi_coef_a", m.phi_coef_a, lv3, na_);
  alloc("zeta_coef_a", m.zeta_coef_a, lv3, na_);
  alloc("phin_coef_a", m.phin_coef_a, lv3, na_);
  alloc("fs_hist_b_a", m.fs_hist_b_a, lv3, na_);
  alloc("surf_vel_a", m.surf_vel_a, lv5, 3, na_);
  alloc("inc_conv_a", m.inc_conv_a, lv2, na_);
  if (!mirrored || a.INFINVS > 0) alloc("ipvtaa", m.ipvtaa, na_);
  if (!mirrored || a.INFINVS >= 0 || a.IFSBC == 2) alloc("bvp_rows_a", m.bvp_rows_a, na_, na_);
  // group 5, pressures on the dry panels
  if (a.GEOPRESS) {
    alloc("dry_rec5", m.dry_rec5, 5, nd);
    alloc("dry_vec_hist", m.dry_vec_hist, 3, nd, lv2);
    alloc("dry_vec3_1", m.dry_vec3_1, 3, nd);
    alloc("dry_vec3_2", m.dry_vec3_2, 3, nd);
    alloc("dry_vec3_3", m.dry_vec3_3, 3, nd);
    alloc("dry_vec3_4", m.dry_vec3_4, 3, nd);
    alloc("dry_panel_rec", m.dry_panel_rec, 7, nd);
    alloc("dry_val_hist", m.dry_val_hist, nd, lv2);
    alloc("dry_mode_panel", m.dry_mode_panel, nm, nd);
    alloc("dry_val1", m.dry_val1, nd);
    alloc("pan_disp_prev", m.pan_disp_prev, 3, np);
    alloc("dry_val2", m.dry_val2, nd);
  }
  // group 6, manoeuvring stations
  if (a.MANOEUVRE) {
    alloc("man_station1", m.man_station1, a.NSTATION_MAN);
    alloc("man_station2", m.man_station2, a.NSTATION_MAN);
    alloc("man_station3", m.man_station3, a.NSTATION_MAN);
    alloc("man_station4", m.man_station4, a.NSTATION_MAN);
  }
}

void zero_working_arrays(SolverArraysModule& m) {
  auto zero = [](auto&... arr) { (arr.fill(0), ...); };
  zero(m.bvp_known_a, m.bvp_sol_a, m.panel_vel_records, m.phi_val_a, m.zeta_val_a, m.phin_val_a,
       m.phi_coef_a, m.zeta_coef_a, m.phin_coef_a, m.fs_hist_b_a, m.surf_vel_a, m.dry_vec_hist,
       m.dry_val_hist);
  input::BodyMatrices& b = input::inslv.body;
  zero(b.x_mass, b.x_damping, b.x_stiffness, b.y_mass, b.y_damping, b.y_stiffness, b.z_mass, b.z_damping,
       b.z_stiffness, b.damping, b.stiffness);
  zero(panel_model::grid.nvec, m.sdis, m.svel, m.bvp_known, m.bvp_sol, m.phi_val, m.phi_coef,
       m.phin_val, m.phin_coef, m.zeta_val, m.fs_hist_b, m.zeta_coef, m.surf_vel, m.mterm,
       m.elem_out_b, m.elem_vec_out, m.v1loc, m.v2loc, m.side_prof_a, m.side_prof_b,
       m.fs_damp, m.wl_pan_a, m.wl_pan_b, m.mode_vec_a, m.mode_vec_b);
  zero(m.memphi, m.memvn, m.memcoef, m.memcoefn, m.memrec5, m.memrec6, m.memvel);
}

}  // namespace kelvo::solver
