#pragma once
// The solver's working arrays: the counts of the model found by a pre-scan of its files, and
// every array of the run, allocated once by SET_ARRAYDIM (and the off-body arrays by
// SET_ARRAYDIMOFF) and kept to the end of the run.
//
// Arrays that other folders already hold are sized there and not repeated here:
//   panel_model::grid         points, normals, panel geometry, stencils, sheet tables, nodes
//   panel_model::kinematics   mode displacements and normal changes, moved points and panels
//   panel_model::dry_part     the dry-part sheet list
//   input::inslv.body         mass, damping and stiffness matrices and the per-cut matrices
//   input::inslv.QUAD_DAMPING the quadratic damping tensor (nmot, nmot, nmot)
//
// Time-level histories keep their levels in the first index (the two dry-panel histories in
// the last) and end at level 5, the value of the current pass; level 4 is the value at the start
// of the step: five levels 1:5, three levels 3:5, two levels 4:5.
//
// Arrays of the antisymmetric problem end in _asym (phi_hist_asym in _a). They have their full size on a half model
// mirrored in y = 0 (isym = 1); otherwise every extent that depends on the model is 1 (the level
// ranges stay), so that they exist all the same.
//
// An array that an option leaves out stays empty and its name is not in `allocated`; an array
// allocated with a count of 0 is empty too, but listed.
#include <array>
#include <string>
#include <vector>

#include "panel_model/fs_filter.hpp"
#include "panel_model/jouxoff.hpp"
#include "panel_model/neighbourhood.hpp"
#include "platform/farray.hpp"

namespace kelvo::solver {

// The arguments of SET_ARRAYDIM, in its order (file names as the input holds them: 200
// characters, "0" when the file is not given).
struct SetArraydimArgs {
  int lis = 6;          // listing unit
  int tvg_unit = 10;    // unit on which the panel-model files are scanned
  int dry_unit = 16;    // dry-part geometry file
  int mtx_unit = 17;    // mode/matrix file
  std::string prog = "solve";
  std::string FILE_TVG, FILE_FS = "0", FILE_DRYGEO = "0", FILE_MTX = "0";
  const FArray<int, 1>* MFFB = nullptr;  // (1:100); nullptr: every mode is flagged 1
  bool SPLINES = true;
  int NLOAD1 = 0, NLOAD2 = 0, NLOAD3 = 0;
  int ILIN = 0;
  int NREL = 0;
  int INFINVS = 1;
  int IFSBC = 1;
  std::string DETFRC = "0";
  bool B_FILTER = false;
  bool GEOPRESS = false;
  bool STRIP_LOAD = false;  // accepted; sizes nothing
  int NSTRIPS = 0;          // accepted; sizes nothing
  bool INCLUDE_GREENWATER = false;
  bool MANOEUVRE = false;
  int NSTATION_MAN = 0;
  std::string ANIMTYPE = "vtf";
  // The 100 x 100 x 100 quadratic damping table of the input; nullptr: input::namelist_module's.
  const FArray<float, 3>* ADD_DAMP2 = nullptr;
};

// The counts of the run (fixed once SET_ARRAYDIM has scanned the model) and the arrays.
// What each member is over the run:
//   fixed after set-up   the counts, allocated, max_array_bytes, the mode lists, outno, outno_hull,
//                        ipan_fs, pan_dry, pan_depth, the neighbours, the base flow (bphi .. fvy;
//                        with IFSBC = 3 the start time corrects bf_vx .. bf_vz0 once), mterm,
//                        mterm_rhs, the local flow (potnm1 .. ploc_dis, v1loc, v2loc,
//                        local_added_mass, local_damping, local_stiffness), the band matrices and
//                        their pivots, bvp_lu, bvp_rows, bvp_ipiv and their antisymmetric twins,
//                        the transom geometry, fs_damp, the fd_ stencils and
//                        metric, dbvel, bvel0, restor_a, restor_b, filter_unit and fs_filter
//   restart state        phi_hist, bvp_hist_a, bvp_hist_b, bvp_hist_c, fs_hist_a, fs_hist_c,
//                        bvp_hist2, their antisymmetric twins, and point_press_total (the total
//                        pressure at the points): the restart file's writer and reader take them from run_restart_state
//   run state that the restart file does not keep
//                        the memory-flow sums (memflow_sum1 .. memflow_sum6, memflow_vec), summed
//                        every step, and the histories fs_hist_b, POT_HISTORY and their
//                        antisymmetric twins, shifted every step
//   scratch              the rest: the pressures, forces, output and work arrays that a pass, an
//                        output step or the start-up forms before it reads them
struct SolverArraysModule {
  // ---- counts, fixed by the pre-scan
  int nflex = 0, nflexa = 0, nmot_sym = 3, nmot_asym = 3, nmot = 6, ndof_aux = 0, ndof = 6;
  int isym = 0;                 // symmetry flag of the panel-model file read last
  int nsheet_tvg = 0, nsheet_fs = 0;
  int nsheet_fsurf = 0;         // free-surface sheets (type 3) of both files: the filter entries
  int ntot = 0;                 // unknowns of the model as given (one half of a half model)
  int ntota = 1;                // unknowns of the antisymmetric problem: ntot on a half model, else 1
  int nnodes_tvg = 0;
  int nkp2pan = 0, nkp2tot = 0, nbodpan = 0, nbodtot = 0, nfspan = 0, nfstot = 0;
  int n1max_fs = 0, n2max_fs = 2;
  int kb_bmat = 3, ld_bmat = 10, kb_cmat = 3, ld_cmat = 10;  // band sizes of the banded variant
  int nsheet2 = 0, nnodes_dry = 0, npan_dry = 0;
  int nnodes = 0, maxn = 0, maxn2 = 0;
  int npan = 0, ntot_full = 0, ntot_all = 0, npan_all = 0, maxsh = 0;
  int fs_entry_count = 0;       // filled in by the free-surface matrix set-up
  int memflow_file_existed = 0;

  // The names of the arrays allocated, in the order of allocation.
  std::vector<std::string> allocated;
  // Largest allocation in bytes (a larger one fails as if memory ran out); tests lower it.
  long long max_array_bytes = 1LL << 40;

  // ---- mode lists (filled at allocation)
  FArray<int, 1> mode_sym_index;   // (nmot_sym): 1, 3, 5, 7 .. 6 + nflex
  FArray<int, 1> mode_asym_index;  // (nmot_asym): 2, 4, 6, 7 + nflex .. nmot
  FArray<bool, 1> mode_is_sym;     // (nmot)

  // ---- point and panel arrays (filled by the panel-model readers and the start-up)
  FArray<int, 1> outno;            // (ntot) output numbering of the flagged hull points
  FArray<float, 2> veldif;         // (3, ntot) mirror check of the normals; freed after it
  FArray<int, 1> ipan_fs;          // (npan) nearest free-surface point of every panel
  FArray<float, 1> pan_press_hstat, pan_press_fk;  // (npan) hydrostatic, Froude-Krylov pressure

  // ---- base flow
  // (ntot) items 1, 5, 6, 7 of the base-flow record: the potential, dvx/dx and dvy/dy on the
  // free-surface sheets (0 elsewhere), the flux weight of the unknown
  FArray<float, 1> bphi, fs_dvx_dx, fs_dvy_dy, base_wflux;
  FArray<float, 1> bf_vx, bf_vy, bf_vz;                 // (ntot) base-flow velocity
  FArray<float, 1> bf_vx0, bf_vy0, bf_vz0;              // (ntot) copies of the scaled base-flow velocity
  FArray<float, 1> bbern;                         // (ntot) steady Bernoulli term
  FArray<float, 1> fvx, fvy;                      // (ntot) steady frame velocity
  panel_model::NeighbourTable neighbours;         // nbr_unknown, nbr_panel, nbr_weight (4, ntot)
  FArray<int, 1> outno_hull;                      // (ntot)
  FArray<int, 1> pan_dry;                         // (npan) 0 wet, 1 dry
  FArray<float, 1> pan_depth;                     // (npan)

  // ---- per-mode point arrays (mode index first)
  FArray<float, 2> mterm;       // (nmot, ntot) m-terms
  FArray<float, 2> mterm_rhs;   // (nmot, ntot)
  FArray<float, 2> potnm1, potnm2, pot1loc, pot2loc;  // (nmot, ntot) local flow
  FArray<float, 2> ploc_acc, ploc_vel, ploc_dis;      // (nmot, ntot) local-flow pressure terms

  // ---- histories of the boundary-value problem (state a restart keeps)
  FArray<float, 2> phi_hist;    // (1:5, ntot) potential
  FArray<float, 2> fs_hist_a;   // (3:5, ntot) free-surface elevation, time-filtered
  FArray<float, 2> bvp_hist_b;  // (3:5, ntot) normal velocity
  FArray<float, 2> bvp_hist_a;  // (3:5, ntot) spline coefficients of the potential
  FArray<float, 2> fs_hist_c;   // (3:5, ntot) time-filtered
  // constant-memory flow sums of phi_hist, bvp_hist_b, POT_HISTORY, bvp_hist_a, bvp_hist_c,
  // fs_hist_a and fs_hist_c
  FArray<float, 1> memflow_sum1, memflow_sum2;                              // (ntot)
  FArray<float, 2> memflow_vec;                                             // (3, ntot)
  FArray<float, 1> memflow_sum3, memflow_sum4, memflow_sum5, memflow_sum6;  // (ntot)
  FArray<float, 2> bvp_hist_c;  // (3:5, ntot)

  // ---- band matrices of the finite-difference free surface
  FArray<int, 1> ipiv_bmat, ipiv_bmat2, ipiv_cmat;  // (nfstot)
  FArray<float, 2> BMAT, BMAT2;                     // (ld_bmat, nfstot)
  FArray<float, 2> CMAT;                            // (ld_cmat, nfstot)

  // ---- dense matrices of the boundary-value problem and point work arrays
  FArray<float, 2> bvp_lu;     // (ntot, ntot) LU factors, inverse, or inverse times the known-value rows
  bool bvp_streamed = false;  // bvp_lu, bvp_rows and their twins laid out for the time loop
  FArray<float, 1> bvp_known;  // (ntot)
  FArray<float, 1> bvp_sol;    // (ntot)
  FArray<float, 1> transom_wt, transom_x, transom_y, transom_z, transom_dzdx, transom_dzdy;  // (ntot)
  FArray<float, 1> side_prof_a;  // (max(npan_all, 2 ntot))
  FArray<float, 1> side_prof_b;  // (max(npan_all, 2 ntot))

  // ---- output, waterline and local-flow work arrays
  FArray<float, 1> wl_pan_a;       // (npan)
  FArray<float, 1> point_press_total;     // (ntot_all) total pressure
  FArray<float, 1> elem_out_b;     // (ntot_all) time derivative of the potential at the point (the pressure term -dphi/dt is its negative)
  FArray<float, 2> point_vel_total;       // (3, ntot_all) total velocity
  FArray<float, 1> pan_press_greenwater;  // (npan) green-water pressure
  FArray<float, 1> wl_pan_b;       // (npan)
  FArray<float, 1> point_press_static;    // (ntot_all) static pressure
  FArray<float, 1> fs_damp;        // (ntot)
  FArray<int, 2> fd_along_idx;     // (3, ntot)
  FArray<float, 2> fd_along_w;     // (3, ntot)
  FArray<int, 2> fd_across_idx;    // (3, ntot)
  FArray<float, 2> fd_across_w;    // (3, ntot)
  FArray<float, 3> fd_metric;      // (2, 2, ntot)
  FArray<float, 2> fs_hist_b;      // (3:5, ntot) time-filtered; not in the restart file
  FArray<float, 3> POT_HISTORY;    // (1:5, 3, ntot) velocity
  FArray<float, 3> v1loc, v2loc;   // (3, nmot, ntot)

  // ---- arrays that depend on the journal options
  FArray<int, 1> bvp_ipiv;     // (ntot), INFINVS > 0
  FArray<float, 2> bvp_rows;   // (ntot, ntot), unless INFINVS < 0 and IFSBC != 2
  FArray<float, 3> dbvel;      // (3, ntot, nmot), IFSBC = 3
  FArray<float, 2> bvel0;      // (3, ntot), IFSBC = 3

  // ---- load and motion arrays
  FArray<float, 2> bvp_hist2;     // (4:5, ntot)
  FArray<float, 2> restor_a, restor_b;  // (nmot, nmot)
  FArray<float, 1> force_hstat, force_fpres_a;  // (nmot)
  FArray<float, 2> svel, sdis, sacc;  // (1:5, nmot)
  FArray<float, 1> force_total;    // (nmot)

  // ---- forces and local-flow matrices, always allocated
  FArray<float, 1> force_memory_flow, force_froudek;  // (nmot)
  FArray<float, 2> local_added_mass, local_damping, local_stiffness;  // (nmot, nmot) local flow
  FArray<float, 1> force_fm_osc, force_viscous, force_ftowing, loads_mode_vector, force_slam;
  FArray<float, 1> force_bsflow;
  FArray<float, 1> force_memory_flow_sym, force_memory_flow_asym;
  FArray<float, 1> force_pla_slam, force_totslam;
  FArray<float, 1> force_local_flow_added_mass, force_local_flow_damping, force_local_flow_stiffness;
  FArray<float, 3> panel_vel_records;  // (5, npan, 15)
  FArray<float, 1> force_totgeoprs;

  // ---- load cuts: a block per direction with a positive section count (the per-cut body
  // matrices are inslv.body.x_mass, x_damping, x_stiffness and their y and z twins)
  FArray<float, 2> cut_loads_x, cut_loads_y, cut_loads_z;                 // (6, n)
  FArray<float, 3> cut_loads_kind_x, cut_loads_kind_y, cut_loads_kind_z;  // (6, n, 40)

  // ---- B-spline filters (B_FILTER): one entry per free-surface sheet of both files
  FArray<int, 1> filter_unit;               // (nsheet_fsurf)
  panel_model::FreeSurfaceFilter fs_filter;  // filter_files and filters: the names and objects

  // ---- antisymmetric problem
  FArray<float, 2> bvp_lu_asym;                   // (ntota, ntota)
  FArray<float, 1> bvp_known_asym, bvp_sol_asym;  // (ntota)
  FArray<float, 2> phi_hist_asym;                     // (1:5, ntota)
  // (3:5, ntota)
  FArray<float, 2> fs_hist_a_asym, bvp_hist_b_asym, bvp_hist_a_asym, fs_hist_c_asym, bvp_hist_c_asym, fs_hist_b_asym;
  FArray<float, 3> POT_HISTORY_ASYM;  // (1:5, 3, ntota)
  FArray<float, 2> bvp_hist2_asym;    // (4:5, ntota)
  FArray<int, 1> bvp_ipiv_asym;       // (ntota)
  FArray<float, 2> bvp_rows_asym;     // (ntota, ntota)

  // ---- pressures on the dry panels (GEOPRESS)
  FArray<float, 2> dry_tcoef;                      // (5, npan_dry) tcoef
  FArray<float, 3> dry_a_hist;                     // (3, npan_dry, 4:5) A
  FArray<float, 2> dry_dadt, dry_b, dry_c, dry_d;  // (3, npan_dry) dA/dt, B, C, D
  FArray<float, 2> dry_panel_rec;     // (7, npan_dry): one record of seven values per panel
  FArray<float, 2> dry_wave_height;   // (npan_dry, 4:5) wave height at the panel
  FArray<float, 2> dry_agen;          // (nmot, npan_dry) agen
  FArray<float, 1> dry_qgeo;          // (npan_dry) qgeo
  FArray<float, 2> pan_disp_prev;     // (3, npan)
  FArray<float, 1> dry_val2;          // (npan_dry) geometric pressure of the dry panel (the pass's block-8 total), summed by the force and load steps

  // ---- manoeuvring stations (MANOEUVRE)
  FArray<float, 1> station_area, station_breadth, station_draft, station_girth;  // (NSTATION_MAN)

  // The mode flags as TVG2GEO takes them (entry m - 1 for mode m).
  [[nodiscard]] std::vector<bool> mode_sym_flags() const;
  // Whether the array of that name was allocated.
  [[nodiscard]] bool has(std::string_view name) const;
};
extern SolverArraysModule arrays;  // a test starts with arrays = {}

// The off-body counts, the tables of .jouxoff and the off-body working arrays.
// Nothing of the off-body points is in the restart file: a restarted run starts their histories
// anew.
struct OffBodyArraysModule {
  // fixed once the off-body set-up has run: the journals, the counts and the series units
  bool jou_files_open = false;  // set by the file step when the off-body journals are open
  int noff_asym = 1;            // rows of the antisymmetric off-body matrices
  int noff2 = 0;                // off-body points with their mirror images; 0 without off-body data
  std::array<int, 9> series_units{};  // units of the off-body series (0: not open)

  // fixed once read: counts and tables of .jouxoff (file.tables is the table that
  // GRAD_FROM_NEIGHBOURS reads)
  panel_model::JouxoffData file;

  // fixed once sized: the names of the arrays SET_ARRAYDIMOFF allocated, and its memory limit
  std::vector<std::string> allocated;
  long long max_array_bytes = 1LL << 40;

  // working arrays, all zero after SET_ARRAYDIMOFF: the influence rows, the base flow and the
  // local-flow values fixed once set up; the histories and the values of the step run state
  // that the restart file does not keep
  FArray<float, 2> off_rows_k, off_rows_u;      // (NEV, ntot)
  FArray<float, 2> off_rows_k_a, off_rows_u_a;  // (noff_asym, ntot); (1, 1) unless mirrored
  FArray<float, 1> obphi, obvx, obvy, obvz;     // (NOFF) off-body base flow
  FArray<float, 1> obbern;                      // (NOFF)
  FArray<float, 2> off_local_eval_1, off_local_eval_2;  // (6, NEV)
  FArray<float, 2> off_pot1, off_vel1x, off_vel1y, off_vel1z;  // (6, NOFF)
  FArray<float, 2> off_pot2, off_vel2x, off_vel2y, off_vel2z;  // (6, NOFF)
  FArray<float, 2> offloc_acc, offloc_vel, offloc_dis;         // (6, NOFF)
  FArray<float, 2> phi_off;     // (1:5, NEV)
  FArray<float, 2> phi_off_a;   // (1:5, NEV); (1:5, 1) unless mirrored
  FArray<float, 1> phioff_mem;  // (NEV)
  FArray<float, 2> offbern_hist;  // (1:5, noff2)
  FArray<float, 3> offvel_hist;   // (1:5, 3, noff2)
  FArray<float, 2> off_dist_press;     // (3:5, NOFF) disturbance pressure term
  FArray<float, 2> off_dist_press_a;   // (3:5, NOFF); (3:5, 1) unless mirrored
  // disturbance potential and velocity at the off-body points, five levels
  FArray<float, 2> off_phi;       // (1:5, NOFF)
  FArray<float, 2> off_phi_a;     // (1:5, NOFF); (1:5, 1) unless mirrored
  FArray<float, 3> off_vdist;     // (1:5, 3, NOFF)
  FArray<float, 3> off_vdist_a;   // (1:5, 3, NOFF); (1:5, 3, 1) unless mirrored
  FArray<float, 1> offbern_sum;   // (NOFF)
  FArray<float, 1> off_memflow_point;  // (NOFF)
  FArray<float, 2> offvel_mem;    // (3, NOFF)
  FArray<float, 1> off_inc_press, off_depth;      // (NOFF) incident-wave pressure, -z
  FArray<float, 1> off_inc_press_a, off_depth_a;  // (NOFF); (1) unless mirrored
  FArray<float, 1> off_phit_total;     // (noff2) potential rate summed over the sources of the pass
  FArray<float, 2> off_vel_total;   // (3, noff2)
  FArray<float, 2> off_phit_parts;  // (5, noff2) the potential rate by source
  FArray<float, 1> off_pres_total;  // (noff2)

  [[nodiscard]] bool has(std::string_view name) const;
};
extern OffBodyArraysModule offbody_arrays;  // a test starts with offbody_arrays = {}

// Scans the panel-model files, the dry-part geometry and the mode/matrix file header for their
// sizes, writes the counts to debug.log (unit 123), checks the program name and allocates every
// working array. A failure writes its lines to the listing and stops the run.
void SET_ARRAYDIM(const SetArraydimArgs& a);

// Reads .jouxoff on the open unit to its end (when the off-body journals are open and there
// are user points or the added-resistance option), checks every index of it against the count
// it indexes, allocates the off-body arrays and sets them to zero. infwadd and noffudf are the
// input items INFWADD and NOFFUDF; isym comes from arrays.
void SET_ARRAYDIMOFF(int lis, int unit, int ntot, int infwadd, int noffudf);

}  // namespace kelvo::solver
