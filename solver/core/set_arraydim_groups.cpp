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

// Holds the helpers for names and error output, the size checks of ArrayAllocator, and the
// allocation and zeroing of the working arrays. The two groups take their extents from the counts
// already stored in the module, so those must be final before either runs. Each array is allocated
// under a name, and sized_elsewhere lets arrays owned by other modules go through the same checks
// and the same list. Options decide whether some arrays exist, while the antisymmetric ones shrink
// to extent 1 when the model is not mirrored. zero_working_arrays comes last, as it fills arrays
// of both groups.
std::string trimmed(std::string_view s) {
  // The length 2 is passed explicitly because the set contains a NUL, which would otherwise end it
  // after the blank. Trailing blanks and NULs go, leading blanks stay, and a text made up of these
  // alone gives an empty string.
  const auto n = s.find_last_not_of(" \0", std::string_view::npos, 2);
  return n == std::string_view::npos ? std::string{} : std::string(s.substr(0, n + 1));
}

// A file name counts as absent when it is blank or exactly "0" after trimming; "0.tvg" is a name
// like any other.
bool given(std::string_view file) {
  const std::string t = trimmed(file);
  return !t.empty() && t != "0";
}

// The write status is dropped on purpose: these lines are written on the way to a stop, and a
// failed write must not hold that up.
void free_text(int unit, std::string_view text) { (void)(fio::Writer(unit, "*") << text).finish(); }

// Writes each line as its own record, then stops the run. Callers rely on not getting control
// back, so units have to be closed before the call.
void arraydim_error(int lis, const std::vector<std::string>& lines) {
  for (const auto& l : lines) free_text(lis, l);
  STOP_PROGRAM(0);
}

void debug_write_error(int lis) { arraydim_error(lis, {"ERROR: Not able to write into debug.log."}); }

void ArrayAllocator::check_size(long long element_bytes, std::initializer_list<long long> extents) {
  long long n = element_bytes;
  for (const long long e : extents) {
    // The division tests the product before it is formed, since a signed overflow could not be
    // detected afterwards. An extent of 0 or less makes the size 0, which passes; 4-byte elements
    // with extents 3 and 100 give 1200 bytes, and a size equal to the limit is still accepted.
    if (e > 0 && n > LLONG_MAX / e) fail();
    n *= std::max(0LL, e);
  }
  if (n > limit_) fail();
}

// The callback does the allocation, so only the extents given by the caller are tested, at 4 bytes
// an element and before anything is allocated. They have to describe the largest array the
// callback creates. The name is recorded only after the callback succeeds, so the list never holds
// a failed one.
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
  // Four lengths recur here: nt covers the unknowns of the sheets as stored in the files, na adds
  // the mirrored half and the dry panels, and np covers the wet hull panels of the whole model
  // plus the dry ones. A mirrored 4 x 3 wet sheet with 5 dry panels gives nt 30, na 65 and np 29.
  const int nt = m.ntot, nm = m.nmot, np = m.npan, na = m.ntot_all;
  // spline grid and point geometry: the panel-model reader's arrays
  alloc.sized_elsewhere("grid", {std::max(15, nm), na}, [&] {
    panel_model::GridDims d;
    d.nmot = nm;
    d.maxsh = m.maxsh;
    d.maxn = m.maxn;
    d.ntot = nt;
    // Any isym other than 1 is passed on as 0, in line with the test for 1 used for the counts.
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
  alloc("pan_press_hstat", m.pan_press_hstat, np);
  alloc("pan_press_fk", m.pan_press_fk, np);
  // base flow
  alloc("bphi", m.bphi, nt);
  alloc("fs_dvx_dx", m.fs_dvx_dx, nt);
  alloc("fs_dvy_dy", m.fs_dvy_dy, nt);
  alloc("base_wflux", m.base_wflux, nt);
  alloc("bf_vx", m.bf_vx, nt);
  alloc("bf_vy", m.bf_vy, nt);
  alloc("bf_vz", m.bf_vz, nt);
  alloc("bf_vx0", m.bf_vx0, nt);
  alloc("bf_vy0", m.bf_vy0, nt);
  alloc("bf_vz0", m.bf_vz0, nt);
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
    // A table from the caller takes precedence over the namelist. The copy goes by subscript and
    // takes the leading nm x nm x nm block, so the table must cover at least nm in each direction.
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
  alloc("phi_hist", m.phi_hist, Bounds(1, 5), nt);
  alloc("fs_hist_a", m.fs_hist_a, Bounds(3, 5), nt);
  alloc("bvp_hist_b", m.bvp_hist_b, Bounds(3, 5), nt);
  alloc("bvp_hist_a", m.bvp_hist_a, Bounds(3, 5), nt);
  alloc("fs_hist_c", m.fs_hist_c, Bounds(3, 5), nt);
  alloc("memflow_sum1", m.memflow_sum1, nt);
  alloc("memflow_sum2", m.memflow_sum2, nt);
  alloc("memflow_vec", m.memflow_vec, 3, nt);
  alloc("memflow_sum3", m.memflow_sum3, nt);
  alloc("memflow_sum4", m.memflow_sum4, nt);
  alloc("memflow_sum5", m.memflow_sum5, nt);
  alloc("memflow_sum6", m.memflow_sum6, nt);
  alloc("bvp_hist_c", m.bvp_hist_c, Bounds(3, 5), nt);
  // band matrices of the finite-difference free surface
  alloc("ipiv_bmat", m.ipiv_bmat, m.nfstot);
  alloc("ipiv_bmat2", m.ipiv_bmat2, m.nfstot);
  alloc("ipiv_cmat", m.ipiv_cmat, m.nfstot);
  alloc("BMAT", m.BMAT, m.ld_bmat, m.nfstot);
  alloc("BMAT2", m.BMAT2, m.ld_bmat, m.nfstot);
  alloc("CMAT", m.CMAT, m.ld_cmat, m.nfstot);
  // dense matrices of the boundary-value problem and point work arrays
  alloc("bvp_lu", m.bvp_lu, nt, nt);
  alloc("bvp_known", m.bvp_known, nt);
  alloc("bvp_sol", m.bvp_sol, nt);
  alloc("transom_wt", m.transom_wt, nt);
  alloc("transom_x", m.transom_x, nt);
  alloc("transom_y", m.transom_y, nt);
  alloc("transom_z", m.transom_z, nt);
  alloc("transom_dzdx", m.transom_dzdx, nt);
  alloc("transom_dzdy", m.transom_dzdy, nt);
  // One length serves both uses. The sheets' panels never outnumber their coefficients, so 2 * nt
  // is the larger unless dry panels tip the balance: 12 mirrored panels with nt 30 give 24 against
  // 60, and it takes more than 36 dry panels to pass that.
  const int nside = std::max(m.npan_all, 2 * nt);
  alloc("side_prof_a", m.side_prof_a, nside);
  alloc("side_prof_b", m.side_prof_b, nside);
  // output, waterline and local-flow work arrays (the sheet tables are the grid's)
  alloc("wl_pan_a", m.wl_pan_a, np);
  alloc("point_press_total", m.point_press_total, na);
  alloc("elem_out_b", m.elem_out_b, na);
  alloc("point_vel_total", m.point_vel_total, 3, na);
  alloc("pan_press_greenwater", m.pan_press_greenwater, np);
  alloc("wl_pan_b", m.wl_pan_b, np);
  alloc("point_press_static", m.point_press_static, na);
  alloc("fs_damp", m.fs_damp, nt);
  alloc("fd_along_idx", m.fd_along_idx, 3, nt);
  alloc("fd_along_w", m.fd_along_w, 3, nt);
  alloc("fd_across_idx", m.fd_across_idx, 3, nt);
  alloc("fd_across_w", m.fd_across_w, 3, nt);
  alloc("fd_metric", m.fd_metric, 2, 2, nt);
  alloc("fs_hist_b", m.fs_hist_b, Bounds(3, 5), nt);
  alloc("POT_HISTORY", m.POT_HISTORY, Bounds(1, 5), 3, nt);
  alloc("v1loc", m.v1loc, 3, nm, nt);
  alloc("v2loc", m.v2loc, 3, nm, nt);
  alloc("nbr_weight", m.neighbours.nbr_weight, 4, nt);
  // Zeroed here because zero_working_arrays does not include it.
  m.pan_press_greenwater.fill(0.0f);
  // arrays that depend on the journal options
  if (a.INFINVS > 0) alloc("bvp_ipiv", m.bvp_ipiv, nt);
  const bool rows = a.INFINVS >= 0 || a.IFSBC == 2;
  if (rows) alloc("bvp_rows", m.bvp_rows, nt, nt);
  if (a.IFSBC == 3) {
    // The point subscript comes before the mode here, the reverse of v1loc and v2loc.
    alloc("dbvel", m.dbvel, 3, nt, nm);
    alloc("bvel0", m.bvel0, 3, nt);
  }
  // load and motion arrays (the mass matrix is inslv.body.mass)
  alloc("bvp_hist2", m.bvp_hist2, Bounds(4, 5), nt);
  alloc("restor_a", m.restor_a, nm, nm);
  alloc("restor_b", m.restor_b, nm, nm);
  alloc("force_hstat", m.force_hstat, nm);
  alloc("force_fpres_a", m.force_fpres_a, nm);
  const Bounds lv5(1, 5);
  alloc("svel", m.svel, lv5, nm);
  alloc("sdis", m.sdis, lv5, nm);
  alloc("sacc", m.sacc, lv5, nm);
  alloc("force_total", m.force_total, nm);
}

void allocate_second_group(const SetArraydimArgs& a, SolverArraysModule& m, ArrayAllocator& alloc) {
  const int nm = m.nmot, np = m.npan, nd = m.npan_dry;
  const Bounds lv5(1, 5), lv3(3, 5), lv2(4, 5);
  // group 1, always
  alloc("force_memory_flow", m.force_memory_flow, nm);
  alloc("force_froudek", m.force_froudek, nm);
  alloc("local_added_mass", m.local_added_mass, nm, nm);
  alloc("local_damping", m.local_damping, nm, nm);
  alloc("local_stiffness", m.local_stiffness, nm, nm);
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
    // Each name starts as 200 blanks, which trimmed() reduces to an empty string.
    alloc.sized_elsewhere("filter_name", {200, nf}, [&] {
      m.fs_filter.filter_files.assign(static_cast<std::size_t>(nf), std::string(200, ' '));
    });
    alloc.sized_elsewhere("filter_obj", {nf}, [&] {
      // The flag is set along with the filters, so it is switched on only in runs with B_FILTER.
      m.fs_filter.b_filter = true;
      m.fs_filter.filters.assign(static_cast<std::size_t>(nf), panel_model::BsplineFilter{});
    });
  }
  // group 4, the antisymmetric problem: full size on a mirrored half model, else placeholders
  const bool mirrored = m.isym == 1;
  // ntota equals ntot for a mirrored model and is 1 otherwise, so the same calls produce either
  // the full arrays or the placeholders.
  const int na_ = m.ntota;
  alloc("bvp_lu_asym", m.bvp_lu_asym, na_, na_);
  alloc("bvp_known_asym", m.bvp_known_asym, na_);
  alloc("bvp_sol_asym", m.bvp_sol_asym, na_);
  alloc("phi_hist_asym", m.phi_hist_asym, lv5, na_);
  alloc("fs_hist_a_asym", m.fs_hist_a_asym, lv3, na_);
  alloc("bvp_hist_b_asym", m.bvp_hist_b_asym, lv3, na_);
  alloc("bvp_hist_a_asym", m.bvp_hist_a_asym, lv3, na_);
  alloc("fs_hist_c_asym", m.fs_hist_c_asym, lv3, na_);
  alloc("bvp_hist_c_asym", m.bvp_hist_c_asym, lv3, na_);
  alloc("fs_hist_b_asym", m.fs_hist_b_asym, lv3, na_);
  alloc("POT_HISTORY_ASYM", m.POT_HISTORY_ASYM, lv5, 3, na_);
  alloc("bvp_hist2_asym", m.bvp_hist2_asym, lv2, na_);
  // A mirrored model follows the option rules of bvp_ipiv and bvp_rows in the first group.
  // Otherwise both are allocated whatever the options are, at extent 1.
  if (!mirrored || a.INFINVS > 0) alloc("bvp_ipiv_asym", m.bvp_ipiv_asym, na_);
  if (!mirrored || a.INFINVS >= 0 || a.IFSBC == 2) alloc("bvp_rows_asym", m.bvp_rows_asym, na_, na_);
  // group 5, pressures on the dry panels
  if (a.GEOPRESS) {
    alloc("dry_tcoef", m.dry_tcoef, 5, nd);
    // The level is the last subscript here and in dry_wave_height, unlike the histories above,
    // where it comes first.
    alloc("dry_a_hist", m.dry_a_hist, 3, nd, lv2);
    alloc("dry_dadt", m.dry_dadt, 3, nd);
    alloc("dry_b", m.dry_b, 3, nd);
    alloc("dry_c", m.dry_c, 3, nd);
    alloc("dry_d", m.dry_d, 3, nd);
    alloc("dry_panel_rec", m.dry_panel_rec, 7, nd);
    alloc("dry_wave_height", m.dry_wave_height, nd, lv2);
    alloc("dry_agen", m.dry_agen, nm, nd);
    alloc("dry_qgeo", m.dry_qgeo, nd);
    // Sized by np, not nd: it covers the wet hull panels as well as the dry ones.
    alloc("pan_disp_prev", m.pan_disp_prev, 3, np);
    alloc("dry_val2", m.dry_val2, nd);
  }
  // group 6, manoeuvring stations
  if (a.MANOEUVRE) {
    alloc("station_area", m.station_area, a.NSTATION_MAN);
    alloc("station_breadth", m.station_breadth, a.NSTATION_MAN);
    alloc("station_draft", m.station_draft, a.NSTATION_MAN);
    alloc("station_girth", m.station_girth, a.NSTATION_MAN);
  }
}

void zero_working_arrays(SolverArraysModule& m) {
  // Calls fill(0) on each argument in turn, whatever its rank or element type.
  auto zero = [](auto&... arr) { (arr.fill(0), ...); };
  // This list does not depend on the options. The two dry histories are filled even without
  // GEOPRESS, so fill has to accept an array that was not allocated.
  zero(m.bvp_known_asym, m.bvp_sol_asym, m.panel_vel_records, m.phi_hist_asym, m.fs_hist_a_asym, m.bvp_hist_b_asym,
       m.bvp_hist_a_asym, m.fs_hist_c_asym, m.bvp_hist_c_asym, m.fs_hist_b_asym, m.POT_HISTORY_ASYM, m.dry_a_hist,
       m.dry_wave_height);
  input::BodyMatrices& b = input::inslv.body;
  // These matrices live in the input module and were sized by the first group under body_matrices.
  // b.mass is not in the list, so this step leaves it alone.
  zero(b.x_mass, b.x_damping, b.x_stiffness, b.y_mass, b.y_damping, b.y_stiffness, b.z_mass, b.z_damping,
       b.z_stiffness, b.damping, b.stiffness);
  // grid.nvec belongs to the panel-model module but is zeroed with the solver's own arrays, so
  // data put there before this point is lost.
  zero(panel_model::grid.nvec, m.sdis, m.svel, m.bvp_known, m.bvp_sol, m.phi_hist, m.bvp_hist_a,
       m.bvp_hist_b, m.bvp_hist_c, m.fs_hist_a, m.fs_hist_b, m.fs_hist_c, m.POT_HISTORY, m.mterm,
       m.elem_out_b, m.point_vel_total, m.v1loc, m.v2loc, m.side_prof_a, m.side_prof_b,
       m.fs_damp, m.wl_pan_a, m.wl_pan_b);
  zero(m.memflow_sum1, m.memflow_sum2, m.memflow_sum3, m.memflow_sum4, m.memflow_sum5, m.memflow_sum6, m.memflow_vec);
}

}  // namespace kelvo::solver
