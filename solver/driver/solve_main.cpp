// SOLVE_MAIN: the input phase of kelvo_solve, from the program start to the opening of the load
// files.
#include "solver/driver/solve_main.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <new>
#include <sstream>

#include "input/inslv.hpp"
#include "input/input_files.hpp"
#include "input/solve_input.hpp"
#include "panel_model/drygeo.hpp"
#include "panel_model/jou3.hpp"
#include "panel_model/kinematics.hpp"
#include "panel_model/point_maps.hpp"
#include "panel_model/wet_lists.hpp"
#include "platform/file_helpers.hpp"
#include "platform/fio.hpp"
#include "platform/fpe.hpp"
#include "platform/stop.hpp"
#include "services/args.hpp"
#include "services/files.hpp"
#include "services/program.hpp"
#include "services/signals.hpp"
#include "services/stores.hpp"
#include "solver/core/arrays.hpp"
#include "solver/forces/drag_input.hpp"
#include "solver/files/load_files.hpp"
#include "solver/driver/loop_calls.hpp"
#include "solver/morison/morison_model.hpp"
#include "solver/regulators/regulators.hpp"
#include "solver/driver/open_result_files.hpp"
#include "solver/files/result_files.hpp"
#include "solver/driver/run_end.hpp"
#include "solver/core/run_control.hpp"
#include "solver/driver/setup_sequence.hpp"
#include "solver/driver/solve_steps.hpp"
#include "solver/driver/time_loop.hpp"
#include "solver/files/timeinfo.hpp"
#include "solver/flow/wvpr.hpp"

namespace kelvo::solver {

namespace {

namespace fs = std::filesystem;
namespace pm = kelvo::panel_model;

constexpr int kPathLimit = 259;

// The path check of the working directory plus a separator and n characters; on failure one
// line on stderr (the listing is not open yet) naming the path and the limit, and the stop.
void check_path_or_stop(int n, std::string_view what, std::string_view name) {
  int status = 0;
  CHECK_PATH_LENGTH(n, status);
  if (status == 0) return;
  std::error_code ec;
  std::string path = fs::current_path(ec).string();
  if (!name.empty()) {
    path += '/';
    path += name;
  }
  std::string line = "ERROR: The path of the ";
  for (std::string_view part : {what, std::string_view(" "), std::string_view(path), std::string_view(" (")}) line += part;
  line += std::to_string(path.size());
  line += " characters) exceeds the limit of ";
  line += std::to_string(kPathLimit);
  line += " characters.\n";
  std::fflush(stdout);
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  STOP_PROGRAM(0);
}

bool file_exists(const std::string& name) {
  std::error_code ec;
  return fs::exists(name, ec);
}

// Step 9: the input file on unit 5, the prefix itself first.
void open_input_file(const std::string& prefix) {
  CHECK_INPUT_FILE(prefix + ".inp", LISTING_UNIT);
  if (!fs::is_directory(prefix) && open_formatted(INPUT_UNIT, prefix, "OLD", "READ") == 0) return;
  int ios = 0;
  services::OPEN_FILE(INPUT_UNIT, " ", prefix, ".inp", "OLD", "FORMATTED", ios);
  if (ios != 0) stop_with_message({"ERROR: Unable to open rundata file"});
}

// Step 12: the namelist echo on unit 123.
void open_namelist_log(const std::string& prefix) {
  const int len = static_cast<int>(prefix.size());
  int status = 0;
  CHECK_PATH_LENGTH(len + 8, status);
  if (status != 0) stop_with_message({"ERROR: Too long file name of .log_nml"});
  if (file_exists(prefix + ".log_nml")) {
    CHECK_PATH_LENGTH(len + 12, status);
    if (status != 0) stop_with_message({"ERROR: Too long file name of .log_nml.bak"});
  }
  int ios = 0;
  services::OPEN_FILE(DEBUG_UNIT, " ", prefix, ".log_nml", "NEW", "FORMATTED", ios);
  if (ios != 0) stop_with_message({"ERROR: Unable to open log_nml file."});
}

// Step 16: debug.log replaces the namelist echo on unit 123.
void open_debug_log() {
  (void)fio::CLOSE(DEBUG_UNIT);
  if (open_formatted(DEBUG_UNIT, "debug.log", "REPLACE") != 0) stop_with_message({"ERROR: Unable to debug.log file."});
}

SetArraydimArgs arraydim_args(const input::KelvoInp& in) {
  SetArraydimArgs a;
  a.lis = LISTING_UNIT;
  a.tvg_unit = TVG_UNIT;
  a.dry_unit = DRYGEO_UNIT;
  a.mtx_unit = REG_INPUT_UNIT;
  a.prog = "solve";
  a.FILE_TVG = in.FILE_TVG;
  a.FILE_FS = in.FILE_FS;
  a.FILE_DRYGEO = in.FILE_DRYGEO;
  a.FILE_MTX = in.FILE_MTX;
  a.MFFB = &in.MFFB;
  a.SPLINES = in.SPLINES;
  a.NLOAD1 = in.NLOAD1;
  a.NLOAD2 = in.NLOAD2;
  a.NLOAD3 = in.NLOAD3;
  a.ILIN = in.ILIN;
  a.NREL = in.NREL;
  a.INFINVS = in.INFINVS;
  a.IFSBC = in.IFSBC;
  a.DETFRC = in.DETFRC;
  a.B_FILTER = in.B_FILTER;
  a.GEOPRESS = in.GEOPRESS;
  a.STRIP_LOAD = in.STRIP_LOAD;
  a.NSTRIPS = in.NSTRIPS;
  a.INCLUDE_GREENWATER = in.INCLUDE_GREENWATER;
  a.MANOEUVRE = in.MANOEUVRE;
  a.NSTATION_MAN = in.NSTATION_MAN;
  a.ANIMTYPE = in.ANIMTYPE;
  return a;
}

// Step 17: the panel model on unit 10, its warning and its limits.
void read_panel_model(const input::KelvoInp& in) {
  SolveMainModule& st = solve_main_state;
  pm::TvgResult r;
  if (!given(in.FILE_FS)) {
    input::OPEN_INPUT_FILES(LISTING_UNIT, TVG_UNIT, trimmed(in.FILE_TVG), "formatted");
    pm::READ_TVG(pm::grid, TVG_UNIT, in.ALENGTH, r);
  } else {
    pm::READ_TVG_PAIR(pm::grid, TVG_UNIT, trimmed(in.FILE_TVG), trimmed(in.FILE_FS), in.ALENGTH, r);
  }
  (void)fio::CLOSE(TVG_UNIT);
  if (pm::write_tvg_report(LISTING_UNIT, r) != 0) STOP_PROGRAM(0);
  st.n_boundary_panel = pm::grid.ntot;
  st.nsheets = pm::grid.npatch;
  st.isym = pm::grid.isym;
  st.model_checksum = pm::model_checksum(pm::grid);
}

// Step 26: the dry-part geometry appended to the grid.
void read_dry_geometry(const input::KelvoInp& in) {
  SolveMainModule& st = solve_main_state;
  input::OPEN_INPUT_FILES(LISTING_UNIT, DRYGEO_UNIT, trimmed(in.FILE_DRYGEO), "formatted");
  trace_line("Enter READRYGEO...");
  dump_matrix("rcij *****   ", st.rcij);
  pm::ReadrygeoArgs a;
  a.lu = LISTING_UNIT;
  a.unit = DRYGEO_UNIT;
  a.ilin = in.ILIN;
  a.include_greenwater = in.INCLUDE_GREENWATER;
  a.alength = in.ALENGTH;
  a.ntot = arrays.ntot_full;
  pm::ReadrygeoResult r;
  pm::READRYGEO(pm::grid, a, r);
  (void)fio::CLOSE(DRYGEO_UNIT);
  // The grid keeps the combined node count; the output takes the dry count.
  st.dry_node_count_output = r.nnodes_dry_read;
  st.dry_sheets = r.nsheet2;
  st.npan_dry = r.npan_dry;
  st.node_count = r.node_count > 0 ? r.node_count : pm::grid.nnode_wet;
  st.sheet_count_output = 2 * st.nsheets + r.nsheet2;
  trace_line("Exit READRYGEO...");
}

// Step 28: mode geometry of the body points and the output point lists.
void point_lists(input::KelvoInp& in) {
  SolveMainModule& st = solve_main_state;
  const pm::Grid& g = pm::grid;
  const int node_count = st.node_count > 0 ? st.node_count : g.nnode_wet;
  pm::CALC_DXCT_VEL_DVEL(arrays.nmot, g.nslot, g.npan_max, LISTING_UNIT, st.nsheets, node_count, in.ILIN);
  if (in.ILIN != 0) pm::build_wet_lists(g, st.npan_dry, pm::wet_lists);  // the wet test's lists
  pm::NEAREST_NODE_2D(in.NREL, &in.XREL(1), &in.YREL(1), st.isym, st.nsheets, &st.nearest_rel(1));
  pm::NEAREST_NODE_2D(in.NWEL, &in.XWEL(1), &in.YWEL(1), st.isym, st.nsheets, &st.nearest_wel(1));
  const pm::MeshTransform& t = g.mesh_transform;
  pm::NEAREST_PANEL_3D(in.NPRESS, &in.XPRESS(1), &in.YPRESS(1), &in.ZPRESS(1), &st.nearest_press(1), g.nbody,
                       st.npan_dry, t.angle_y, t.x0, t.z0);
}

// A restart continues from the step of its file: a run that ends before that step would go
// back in time and keep a later state under an earlier step. Refused before any result file is
// opened, so that the series and the restart file stay as they are.
void check_restart_before_end(const input::KelvoInp& in, int nstep) {
  const int r = input::inslv.restart_step;
  if (nstep >= r) return;
  const float seconds = 1.0f / input::inslv.sqrt_g_over_l;  // one solver time unit in seconds
  std::ostringstream a, b;
  a << "       The restart file " << trimmed(input::inslv.restart_name) << " holds step " << r << " (t = "
    << static_cast<float>(r) * in.TSTEP * seconds << " s),";
  b << "       this run ends with step " << nstep << " (TMAX = " << in.TMAX * seconds << " s).";
  stop_with_message({"ERROR: TMAX lies before the time of the restart file (ISTART = 1).", a.str(), b.str(),
                     "       Please give a TMAX beyond the restart time; the files are left as they are."});
}

void total_panel_count() {
  SolveMainModule& st = solve_main_state;
  const pm::Grid& g = pm::grid;
  int n = 0;
  for (int p = 1; p <= st.nsheets; ++p) n += (g.NP1(p) - 2) * (g.NP2(p) - 2);
  st.total_panel_count = st.isym == 1 ? 2 * n : n;
}

}  // namespace

void SOLVE_MAIN() {
  solve_main_state = SolveMainModule{};
  SolveMainModule& st = solve_main_state;

  // 1-2: floating-point halting, the progress file.
  set_my_ieee_modes(true, true, true);
  st.fin_count = 0;
  TIMEINFO_START();

  // 3-4: the prefix, identification and standard units.
  int status = 0;
  services::GetArgValue("INPUT", st.prefix, status, 200);
  if (trimmed(st.prefix).empty()) st.prefix = fit("solve", 200);
  const std::string prefix = trimmed(st.prefix);
  const int len = static_cast<int>(prefix.size());
  services::ProgramTexts texts;
  services::PROGRAM_IDENT("kelvo_solve", texts);
  int input_unit = INPUT_UNIT, listing_unit = LISTING_UNIT;
  services::STD_UNITS(1, input_unit, listing_unit);

  // 5-7: the paths of the working directory, the input file and the listing backup.
  check_path_or_stop(0, "working directory", "");
  if (file_exists(prefix + ".inp")) check_path_or_stop(len + 4, "input file", prefix + ".inp");
  services::put_key("OUTNAME", prefix + ".LIS");
  if (file_exists(prefix + ".LIS")) {
    CHECK_PATH_LENGTH(len + 8, status);
    if (status != 0) stop_with_message({"ERROR: Too long file name of .LIS.bak"});
  }

  // 8: listing and banner.
  services::PROGRAM_START(texts, "SHORT", status);
  if (status % 2 == 0) {
    services::PROGRAM_STOP(texts.id);
    STOP_PROGRAM(0);
  }
  // SIGTERM and SIGINT end the run where it stands: the buffered records go to their files, the
  // listing's last line names the signal, the exit status is 128 + the signal.
  services::install_interrupt_handler(LISTING_UNIT);
  struct InterruptScope {
    ~InterruptScope() { services::remove_interrupt_handler(); }
  } interrupt_scope;

  // 9-10: the input file, the animation format from the key ANIM.
  open_input_file(prefix);
  st.items = std::make_unique<input::KelvoInp>();
  input::KelvoInp& in = *st.items;
  std::string anim;
  services::GetArgValue("ANIM", anim, status, 3);
  in.ANIMTYPE = status == 0 ? anim : std::string("vtf");

  // 11: the slender-element input arrays, zeroed at their capacities. 12-13: the namelist echo,
  // the input.
  Mor_nml(in, LISTING_UNIT, MOR_SECTION_CAPACITY, MOR_PAE_CAPACITY, MOR_ANCHOR_CAPACITY, MOR_TENDON_CAPACITY);
  open_namelist_log(prefix);
  input::GET_INPUT_SOLVE(INPUT_UNIT, DEBUG_UNIT, in, st.gyration, st.extra);
  st.tmax_end = in.TMAX;
  place_jets(in);

  // 14-15: the wave library's version, the drag boxes.
  if (in.IWAVE_MODEL == 9) list_line(LISTING_UNIT, "INFO: SWD (Spectral Wave Data) version is ", "1.0.0-beta.12");
  if (trimmed(in.FILE_DRAG) != "0") get_drag_namelist(DEBUG_UNIT, in.FILE_DRAG);

  // 16: debug.log and the working arrays.
  open_debug_log();
  SET_ARRAYDIM(arraydim_args(in));
  const int nmot = arrays.nmot;
  st.rcij.resize(nmot, nmot);
  st.rcij.fill(0.0f);

  // 17-19: panel model, connectivity, panel types.
  read_panel_model(in);
  const pm::Grid& g = pm::grid;
  if (pm::FIND_CONNECTIVITY(LISTING_UNIT, st.isym, st.nsheets, g.indom, g.NP1, g.NP2, g.KP, g.panel_corners) != 0)
    STOP_PROGRAM(0);
  st.n_boundary_panel_asym = st.isym != 0 ? st.n_boundary_panel : 1;
  pm::COUNT_PANEL_TYPES(pm::grid, pm::grid.types);
  check_panel_types(pm::grid.types);
  if (!in.SPLINES) check_fd_sheets(sheet_tables(pm::grid));

  // 20-22: slender-element model, input processing, number of steps.
  if (in.MOR_TOPSEL != 0)
    init_morison_stage(LISTING_UNIT, REG_OUTPUT_UNIT, g.mesh_transform, in.GRAV, in.DENSITY, in.ALENGTH);
  process_input(in, nmot, st.gyration);
  check_step_count(in.TMAX, in.TSTEP);
  st.nstep = step_count(in.TMAX, in.TSTEP);
  if (in.ISTART == 1) check_restart_before_end(in, st.nstep);
  st.anim_first_step = input::inslv.anim_first_step;
  st.anim_interval = input::inslv.anim_step_interval;

  // 23-27: global frame, symmetry check, dry-part geometry.
  if (pm::TVG2GEO(pm::grid, arrays.mode_sym_flags(), LISTING_UNIT) != 0) STOP_PROGRAM(0);
  st.sheet_count_output = 2 * st.nsheets;
  if (st.isym > 0) symmetry_diagnostics(pm::grid.nvec, st.n_boundary_panel, arrays.veldif);
  arrays.veldif = {};
  st.dry_node_count_output = 0;
  if (given(in.FILE_DRYGEO)) read_dry_geometry(in);

  // 28-29: output points, regulators.
  point_lists(in);
  open_regulators(in);

  // 30-31: animation window, panel and device counts.
  animation_window(st.nstep, st.anim_first_step, st.anim_interval, st.anim_step_count, st.anim_last_step);
  total_panel_count();
  st.device_count = in.NPROP + in.IRUD + st.fin_count + input::inslv.ndof_aux + input::inslv.spring_flag;

  // 32: result files and the off-body arrays.
  trace_line("Enter FILES...");
  dump_matrix("rcij from *****    ", st.rcij);
  ResultFilesArgs files;
  files.items = &in;
  files.prefix = prefix;
  files.anim_first_step = &st.anim_first_step;
  FILES(files);
  if (result_files.offbody_flag > 0) SET_ARRAYDIMOFF(LISTING_UNIT, JOUXOFF_UNIT, arrays.ntot, in.INFWADD, in.NOFFUDF);

  // 33-34: load files.
  if (std::max({in.NLOAD1, in.NLOAD2, in.NLOAD3}) >= 1) {
    LoadFileArgs a;
    a.lis = LISTING_UNIT;
    a.nstep = st.nstep;
    a.istep0 = input::inslv.restart_step;
    a.anim_first_step = st.anim_first_step;
    a.anim_last_step = st.anim_last_step;
    a.viewer_name = result_files.viewer_file;
    a.items = &in;
    OPEN_LOAD_FILES(a);
  }
  dump_matrix("rcij from *****    ", st.rcij);

  // The set-up sequence, the restart entry or the start-time evaluation, the time loop and the
  // end of run.
  MainLoopModule& ml = main_loop_state;
  ml.runctl = RunControl{};
  ml.values = MainProgramValues{};
  ml.values.motion_solver_on = input::inslv.motion_solved;
  setup_sequence_state = SetupSequenceModule{};
  bind_pass_sources();
  SETUP_AND_START(in, ml.runctl);
  TIME_LOOP(in, ml.runctl);
  END_OF_RUN(in, ml.runctl);
}

}  // namespace kelvo::solver
