// FILES: the result files of a run, in the order the run opens them.
#include "solver/driver/open_result_files.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <limits>
#include <span>
#include <string_view>
#include <vector>

#include "input/faux.hpp"
#include "input/inslv.hpp"
#include "input/input_files.hpp"
#include "panel_model/panel_model.hpp"
#include "panel_model/waterline.hpp"
#include "platform/file_helpers.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "solver/core/arrays.hpp"
#include "solver/regulators/autopilot.hpp"
#include "solver/files/force_records.hpp"
#include "solver/output/geometry_files.hpp"
#include "solver/driver/loop_calls.hpp"
#include "solver/morison/morison_model.hpp"
#include "solver/output/offbody_output.hpp"
#include "solver/output/point_series.hpp"
#include "solver/motion/prescribed_motion_files.hpp"
#include "solver/files/result_files.hpp"
#include "solver/core/run_units.hpp"
#include "solver/core/messages.hpp"
#include "solver/output/wave_output.hpp"
#include "solver/pressure/pressure_terms.hpp"

namespace kelvo::solver {

namespace {

constexpr std::size_t kNameLength = 200;

// The layouts of the panel-pressure and rudder records (WRITE_GRIF, WRITE_RUDDER_LOG).
constexpr std::string_view kPanelPressureLayout = "(F11.3,1P,100E13.5:/(11X,1P,100E13.5))";
constexpr std::string_view kRudderLayout = "(F11.3,1P,15E11.3,:/(11X,15E11.3))";

// The lines one formatted write of n values takes in the layout (its reversions start new lines).
int written_lines(std::string_view layout, std::size_t n) {
  if (n == 0) return 0;
  std::string text;
  fio::Writer w(text, layout);
  w << std::span<const float>(std::vector<float>(n, 0.0f));
  (void)w.finish();
  return 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// A header line in free format (a leading blank, the items separated as the listing writes them).
template <class... Items>
void free_header(int unit, const Items&... items) {
  fio::Writer w(unit, "*");
  (w << ... << items);
  if (w.finish() != 0) stop_after_write_failure("ERROR: Not able to write into file.");
}

struct PointFamily {
  std::string_view title, variables, caption;
};

// A point-series family in IFORM 0 (three header lines, the step-0 record counted in the group)
// or IFORM 1 (a one-line caption); other forms open nothing. lines: the lines of one output
// step in each form (the point-force file writes no step-0 record); a continued file keeps its
// header and the lines of the output steps up to the restart step.
// kept: the lines a continued file keeps after its header in each form.
void open_point_family_keeping(const ResultFilesArgs& a, const FilesCounts& c, int unit, const std::string& name,
                               const PointFamily& f, int npoints, int& slot, std::array<int, 2> kept) {
  const input::KelvoInp& in = *a.items;
  if (in.IFORM == 0 || in.IFORM == 1) {
    const int s = kept[static_cast<std::size_t>(in.IFORM)];
    slot = unit;
    if (in.IFORM == 1) {
      if (open_continued_file(a.lu, unit, name, in.ISTART, 1, s, in.FILESTATUS))
        free_header(unit, std::string(f.caption));
      return;
    }
    if (open_continued_file(a.lu, unit, name, in.ISTART, 3, s, in.FILESTATUS)) {
      free_header(unit, "title=\"" + std::string(f.title) + "\"");
      free_header(unit, "variables=" + std::string(f.variables));
      free_header(unit, "zone i=", npoints, " j=", c.nsteps);
    }
  }
}

void open_point_family(const ResultFilesArgs& a, const FilesCounts& c, int unit, const std::string& name,
                       const PointFamily& f, int npoints, int& slot, bool step0_in_group = true,
                       std::array<int, 2> lines = {1, 1}) {
  const int steps = output_steps_to(c.restart_step, c.nstep_output) + (step0_in_group ? 1 : 0);
  open_point_family_keeping(a, c, unit, name, f, npoints, slot, {steps * lines[0], steps * lines[1]});
}

// The lines of the detailed selected pressures up to the restart step: their records are
// written in the first form only, on every step from step 0 whose time t = step x TSTEP lies in
// TDPRS1 <= t < TDPRS2, whatever the output steps.
int detailed_pressure_lines(const input::KelvoInp& in, const FilesCounts& c) {
  if (in.IFORM != 0) return 0;
  int steps = 0;
  for (int k = 0; k <= c.restart_step; ++k) {
    const float t = static_cast<float>(k) * in.TSTEP;
    if (t >= in.TDPRS1 && t < in.TDPRS2) ++steps;
  }
  return steps * c.detailed_pressure_records * written_lines(kDetailedPressureLayout, kDetailedPressureValues);
}

// The lines of one output step of a point family of n points: in IFORM 0 a line a point; in
// IFORM 1 the time and the first `first` of the `per_point1` values a point, the rest in the
// continuation layout `more`.
std::array<int, 2> point_lines(int n, std::size_t first, std::string_view more, std::size_t per_point1 = 1) {
  const std::size_t values = per_point1 * static_cast<std::size_t>(std::max(n, 0));
  const int form1 = written_lines(kPointLayout1, 1 + std::min(first, values)) +
                    (values > first ? written_lines(more, values - first) : 0);
  return {std::max(n, 0), form1};
}

void open_replaced(int unit, const std::string& name, bool stream = false) {
  fio::OpenSpec spec;
  spec.file = name;
  spec.status = "REPLACE";
  if (stream) {
    spec.form = "UNFORMATTED";
    spec.access = "STREAM";
  }
  if (fio::OPEN(unit, spec) != 0)
    stop_with_message({"ERROR: Error detected in FILES ", "Not able to to open: " + name});
}

void open_detail_panel(const ResultFilesArgs& a, const FilesCounts& c, ResultUnits& u) {
  const input::KelvoInp& in = *a.items;
  if (in.NTIME_PDET < 0 || c.grid == nullptr) return;
  const panel_model::Grid& g = *c.grid;
  const float p[3] = {in.XCT_PDET(1), in.XCT_PDET(2), in.XCT_PDET(3)};
  int& k = result_files.detail_point;
  int& j = result_files.detail_panel;
  nearest_detail_panel(g, p, k, j);
  u.detail_pan = GET_FREE_UNIT();
  open_replaced(u.detail_pan, "detail.pan");
  const int d = u.detail_pan;
  // without a wet hull point the point is 0 and its coordinates and normal are written as 0
  const bool found = k >= 1 && k <= g.xct.ubound(2) && k <= g.nvec.ubound(2);
  auto xct = [&](int i) { return found ? g.xct(i, k) * in.ALENGTH : 0.0f; };
  auto nvec = [&](int i) { return found ? g.nvec(i, k) : 0.0f; };
  free_header(d, "Detailed panel data at ntime = ", in.NTIME_PDET);
  free_header(d, "Panel: k  = ", k);
  free_header(d, "Panel: j  = ", j);
  free_header(d, "xct(k)    = ", xct(1), xct(2), xct(3));
  free_header(d, "nvec(k)   = ", nvec(1), nvec(2), nvec(3));
  // the mirror image of a point of a half model follows the unknowns of the given half
  if (c.isym == 1) free_header(d, "Symmetric panel: k2 = ", k + g.ntot);
}

void open_journals(const ResultFilesArgs& a, ResultUnits& u) {
  input::KelvoInp& in = *a.items;
  int ierr = 0;
  for (int k = 0; k < 5; ++k) u.jou[k] = (k < 3 || in.IFSBC > 0) ? JOU_UNITS[k] : 0;
  input::OPEN_JOU_FILES(a.lu, JOU_UNITS, in.FILEJOU, in.IFSBC, "OLD", ierr);
  // the off-body journals, when the set-up program wrote them
  int(&off)[5] = result_files.offbody_units;
  for (int k = 0; k < 4; ++k) off[k] = GET_FREE_UNIT();
  off[4] = JOUXOFF_UNIT;
  int ioff = 0;
  input::OPEN_JOU_FILES_OFF(a.lu, off, in.FILEJOU, "OLD", ierr, ioff);
  if (ierr < 0) stop_with_message({"ERROR: Could not open offbody point jou-file", "       " + fio::last_iomsg()});
  result_files.offbody_flag = ioff;
  offbody_arrays.jou_files_open = ioff == 1;
}

void open_memory_flow(const ResultFilesArgs& a) {
  input::KelvoInp& in = *a.items;
  if (!given(in.FILE_CSTMF)) return;
  list_line(a.lu, "");
  list_line(a.lu, "Warning: when constant memory flow is to be");
  list_line(a.lu, "         handled, ibernoulli is forced as 3.");
  list_line(a.lu, "");
  in.IBERNOULLI = 3;
  const std::string name = trimmed(in.FILE_CSTMF);
  std::error_code ec;
  const bool exists = std::filesystem::exists(name, ec);
  // An empty file met by a restart is the one the stopped run opened to write its solution at
  // its end: the restart goes on building that solution (its sums come from the restart file).
  const bool left_by_stopped_run = exists && in.ISTART == 1 && std::filesystem::file_size(name, ec) == 0 && !ec;
  result_files.memflow_file_existed = exists && !left_by_stopped_run ? 1 : 0;
  arrays.memflow_file_existed = result_files.memflow_file_existed;
  result_files.cstmf_unit = CSTMF_UNIT;
  const char* status = result_files.memflow_file_existed ? "OLD" : exists ? "REPLACE" : "NEW";
  if (open_formatted(CSTMF_UNIT, name, status) != 0)
    stop_with_message({"ERROR: Error detected in FILES ", "Not able to to open: " + name});
}

void open_point_series(const ResultFilesArgs& a, const FilesCounts& c, ResultUnits& u) {
  input::KelvoInp& in = *a.items;
  // relative motions and the water heights on deck
  if (given(in.FILEREL)) {
    open_point_family(a, c, RELMOT_UNIT, trimmed(in.FILEREL),
                      {"relative motions", "t,x,y,zrel,zeta,zeta0,zdisp,zvel,zacc", "relative motions"}, in.NREL,
                      u.relmot, true, point_lines(in.NREL, 7, kPointLayout2));
    if (in.ILIN != 0)
      open_point_family(a, c, GREENWATER_UNIT, greenwater_file_name(in.FILEREL),
                        {"water heights on deck", "t,x,y,h2", "water heights on deck"}, in.NREL, u.greenwater);
  } else {
    u.relmot = u.relmot_companion = 0;
    in.NREL = 0;
  }
  // selected pressures, and the detailed ones of the window TDPRS1..TDPRS2
  if (given(in.FILEPRESS)) {
    open_point_family(a, c, PRESS_UNIT, trimmed(in.FILEPRESS),
                      {"selected pressures", "t,x,y,z,pressure", "selected pressures"}, in.NPRESS, u.press, true,
                      point_lines(in.NPRESS, 7, kPointLayout2));
    if (in.TDPRS2 > 0 && in.TDPRS2 > in.TDPRS1)
      open_point_family_keeping(a, c, PRESS2_UNIT, derived_name(in.FILEPRESS, "2"),
                                {"detailed selected pressures", "t,x,y,z,p1,p2,...,p15", "detailed selected pressures"},
                                in.NPRESS, u.press2, {detailed_pressure_lines(in, c), 0});
  } else {
    in.NPRESS = 0;
  }
  // deck pressures, accelerations and wave elevations: named, or no points; the accelerations
  // take one record a step in both forms
  const int deck_lines = written_lines(kPointLayout1, 1 + 2 * static_cast<std::size_t>(std::max(in.NPRESS_GRN, 0)));
  const int accel_lines = written_lines(kPointLayout1, 1 + 3 * static_cast<std::size_t>(std::max(in.NACCEL, 0)));
  struct Family {
    const std::string& name;
    int unit;
    PointFamily f;
    int& count;
    int& slot;
    std::array<int, 2> lines;
  };
  const Family families[] = {
      {in.FILEPRESS_GRN, PRESS_GRN_UNIT,
       {"selected pressures on deck", "t,x,y,z,pressure,water height", "selected pressures on deck"}, in.NPRESS_GRN,
       u.press_grn, {std::max(in.NPRESS_GRN, 0), deck_lines}},
      {in.FILEACCEL, ACCEL_UNIT, {"selected accelerations", "t,x,y,z,accelerations", "selected accelerations"},
       in.NACCEL, u.accel, {accel_lines, accel_lines}},
      {in.FILEWEL, WEL_UNIT,
       {"selected FS wave elevations", "t,x,y,z,elevations",
        "Time,incoming and total wave elevations at each wave elevation point defined"},
       in.NWEL, u.wel, point_lines(in.NWEL, 16, kPointLayout3, 2)},
  };
  for (const Family& fam : families) {
    if (given(fam.name))
      open_point_family(a, c, fam.unit, trimmed(fam.name), fam.f, fam.count, fam.slot, true, fam.lines);
    else
      fam.count = 0;
  }
}

void open_prescribed_motions(const ResultFilesArgs& a, const FilesCounts& c, ResultUnits& u) {
  input::KelvoInp& in = *a.items;
  PrescribedFilesArgs p;
  p.items = &in;
  p.listing = a.lu;
  p.nmot = c.nmot;
  p.TMAX = in.TMAX;
  p.TSTEP = in.TSTEP;
  p.GRAV = in.GRAV;
  p.ALENGTH = in.ALENGTH;
  p.ILOUT3 = &in.ILOUT(3);
  p.anim_first_step = a.anim_first_step;
  p.anim_interval = c.anim_interval;
  p.anim_frames = c.anim_frames;
  p.anim_last_step = c.anim_last_step;
  p.N = c.nsteps;
  int first = 1, frames = 0, last = 0;
  if (!p.anim_first_step) p.anim_first_step = &first;
  if (!p.anim_frames) p.anim_frames = &frames;
  if (!p.anim_last_step) p.anim_last_step = &last;
  open_prescribed_motion_files(p);
  for (int k = 0; k < 3; ++k) u.pmot[k] = p.units[k];
  if (given(in.FILEPMOT_VANTOR)) prescribed_source_files.vantor = p.vantor;
}

void open_animation(const ResultFilesArgs& a, ResultUnits& u) {
  input::KelvoInp& in = *a.items;
  if (!given(in.FILEWP)) {
    u.anim[0] = 0;
    return;
  }
  const std::string wp = trimmed(in.FILEWP) + ".vtf";
  in.FILEWP = fit(wp, kNameLength);
  result_files.viewer_file = wp;
  if (trimmed(in.ANIMTYPE) == "byu")
    for (const char* ext : {"_totwave.vec", "_incwave.vec", "_radwave.vec", "_totpres.scl", "_fkrpres.scl",
                            "_radpres.scl", "_velnormal.scl"})
      result_files.animation_files.push_back(derived_name(wp, ext));
  open_animation_output(a.lu, in, u);
}

void open_pressure_files(const ResultFilesArgs& a, const FilesCounts& c, ResultUnits& u) {
  input::KelvoInp& in = *a.items;
  u.panel_pressure = u.morison_pressure = 0;
  if (!given(in.FILEPR)) return;
  // the records of the output steps 1 to the restart step (none at step 0)
  const int r = output_steps_to(c.restart_step, c.nstep_output);
  const int panels = c.npan_wet + (in.ILIN != 0 ? c.npan_dry : 0);
  const int pressure_lines = written_lines(kPanelPressureLayout, 1 + static_cast<std::size_t>(std::max(panels, 0)));
  u.panel_pressure = PANEL_PRESSURE_UNIT;
  if (open_continued_file(a.lu, PANEL_PRESSURE_UNIT, trimmed(in.FILEPR), in.ISTART, 1, r * pressure_lines,
                          in.FILESTATUS)) {
    fio::Writer w(PANEL_PRESSURE_UNIT, "(A,I6,I7)");
    w << "Panels and steps:" << c.npan_wet + (in.ILIN == 3 ? c.npan_dry : 0) << c.nsteps;
    if (w.finish() != 0) stop_after_write_failure("ERROR: Not able to write into file.");
  }
  if (in.MOR_TOPSEL == 0) return;
  u.morison_pressure = MORISON_PRESSURE_UNIT;
  // a record: the time line, a line a 2D element and a line a pressure-area or anchor record
  const int morison_lines = 1 + c.mor_2d_elements + c.mor_other_elements;
  if (open_continued_file(a.lu, MORISON_PRESSURE_UNIT, derived_name(in.FILEPR, "Morison"), in.ISTART, 1,
                          r * morison_lines, in.FILESTATUS)) {
    fio::Writer w(MORISON_PRESSURE_UNIT, "(A,2I6,I7)");
    w << "2D Morison Elements, Pressure Area Elements and steps:" << c.mor_2d_elements << c.mor_other_elements
      << c.nsteps;
    if (w.finish() != 0) stop_after_write_failure("ERROR: Not able to write into file.");
  }
}

void open_point_force_and_rudder(const ResultFilesArgs& a, const FilesCounts& c, ResultUnits& u) {
  input::KelvoInp& in = *a.items;
  // form 0: a line a point; form 1: the time and four force triples, then four a line
  const int triples = c.n_point_force;
  const int form1 = 1 + (triples > 4 ? (3 * triples - 12 + 11) / 12 : 0);
  if (given(in.FILEPF))
    open_point_family(a, c, POINT_FORCE_UNIT, trimmed(in.FILEPF),
                      {"point forces", "t,x,y,z,Fx,Fy,Fz", "point forces"}, c.n_point_force, u.point_force, false,
                      {std::max(triples, 1), form1});
  if (in.IRUD == 0) in.FILERUD = fit("0", kNameLength);
  if (!given(in.FILERUD)) return;
  u.rudder = RUDDER_UNIT;
  // a record every step after step 0: the time and four values, and two more a further rudder
  const std::size_t rudder_values = 4 + 2 * static_cast<std::size_t>(std::clamp(in.IRUD, 1, kRudderSlots) - 1);
  const int rudder_lines = in.IJET != in.IRUD ? written_lines(kRudderLayout, 1 + rudder_values) : 0;
  if (open_continued_file(a.lu, RUDDER_UNIT, trimmed(in.FILERUD), in.ISTART, 3, c.restart_step * rudder_lines,
                          in.FILESTATUS)) {
    free_header(RUDDER_UNIT, "title=\"rudder_angle\"");
    free_header(RUDDER_UNIT, "variables=t,angle1,d2,d6,force1");
    free_header(RUDDER_UNIT, "zone i=", in.IRUD, " j=", c.nsteps);
  }
}

void open_strip_forces(const ResultFilesArgs& a, ResultUnits& u) {
  if (!a.items->STRIP_LOAD) return;
  u.strip = GET_FREE_UNIT();
  open_replaced(u.strip, "strip_force");
  free_header(u.strip, "title=\"strip forces\"");
  free_header(u.strip, "varables=t Fx1 Fy1 Fz1 ... Fxn Fyn Fzn");
  free_header(u.strip, "zone");
}

void open_offbody_series(const ResultFilesArgs& a, const FilesCounts& c, ResultUnits& u) {
  const input::KelvoInp& in = *a.items;
  if (in.NOFFUDF < 1) return;
  u.offbody = GET_FREE_UNIT();
  offbody_output.unit = u.offbody;
  offbody_output.start_record_due = false;
  // after the header and the start record, a record of every output step from step 0 on (IFORM 0)
  const int np = in.NOFFUDF;
  const std::size_t first = 4 * static_cast<std::size_t>(std::min(np, OFFBODY_POINTS_PER_WRITE));
  const int record_lines =
      in.IFORM != 0 ? 0
                    : written_lines(OFFBODY_STEP_FORMAT, 1 + first) +
                          written_lines(OFFBODY_MORE_FORMAT, 4 * static_cast<std::size_t>(np) - first);
  if (open_continued_file(a.lu, u.offbody, offbody_file_name(in.FILEFRC), in.ISTART, 4,
                          (output_steps_to(c.restart_step, c.nstep_output) + 1) * record_lines, in.FILESTATUS)) {
    write_header_lines(u.offbody, {"title=\"Offbody kinematics\"", "varables=t,vxi,vyi,vzi,pi,..,(i=1,n)", "zone"});
    offbody_output.start_record_due = true;
  }
}

void open_stream_files(const ResultFilesArgs& a, ResultUnits& u) {
  const input::KelvoInp& in = *a.items;
  if (given(in.FILE_PANDAT)) {
    u.pandat = GET_FREE_UNIT();
    open_replaced(u.pandat, trimmed(in.FILE_PANDAT), true);
  }
  u.wldat = 0;
  if (given(in.FILE_WLDAT)) {
    u.wldat = GET_FREE_UNIT();
    open_replaced(u.wldat, trimmed(in.FILE_WLDAT), true);
  }
}

}  // namespace

FilesCounts files_counts_of_run(const input::KelvoInp& in) {
  const SolveMainModule& st = solve_main_state;
  FilesCounts c;
  c.nmot = arrays.nmot;
  c.restart_step = input::inslv.restart_step;
  c.nstep_output = in.NSTEP_OUTPUT;
  c.nsteps = st.nstep;
  c.isym = st.isym;
  // the panels of the pressure records: the modelled half of a mirrored model
  c.npan_wet = written_wet_panels(panel_model::grid);
  c.npan_dry = st.npan_dry;
  c.n_point_force = in.IRUD + 2;
  const input::AuxForceTable& aux = input::AUX_FORCE_TABLE;
  if (aux.nfaux > 0) {
    c.aux_points = FArray<float, 2>({1, 3}, {1, aux.nfaux});
    for (int j = 1; j <= aux.nfaux; ++j)
      for (int i = 1; i <= 3; ++i) c.aux_points(i, j) = aux.faux_points(i, j);
  }
  c.anim_interval = st.anim_interval;
  c.anim_frames = &solve_main_state.anim_step_count;
  c.anim_last_step = &solve_main_state.anim_last_step;
  c.grid = &panel_model::grid;
  if (in.MOR_TOPSEL != 0) morison_file_counts(morison_model, c);
  // the pressure step's panels: the body panels, and the dry ones in a body-exact run
  const panel_model::Grid& g = panel_model::grid;
  const int npan = g.nbody + (in.ILIN != 0 ? st.npan_dry : 0);
  for (int s = 1; s <= in.NPRESS && s <= st.nearest_press.ubound(1); ++s)
    for (int i = 1; i <= npan && i <= g.body_panel_index.ubound(1); ++i)
      if (g.body_panel_index(i) == st.nearest_press(s)) ++c.detailed_pressure_records;
  return c;
}

void FILES(const ResultFilesArgs& a) {
  input::KelvoInp& in = *a.items;
  const FilesCounts run_counts = a.counts ? FilesCounts{} : files_counts_of_run(in);
  const FilesCounts& c = a.counts ? *a.counts : run_counts;
  ResultUnits& u = result_files.RESULT_UNITS;
  u = {};
  result_files.shippar_unit = result_files.cstmf_unit = 0;

  SeriesFilesArgs s;
  s.items = &in;
  s.nmot = c.nmot;
  s.restart_step = c.restart_step;
  s.nstep_output = c.nstep_output;
  s.nsteps = c.nsteps;
  s.lu = a.lu;
  s.aux_points = c.aux_points.size() > 0 ? &c.aux_points : nullptr;
  s.ALENGTH = in.ALENGTH;

  open_detail_panel(a, c, u);
  build_variables_lines(c.nmot);
  open_journals(a, u);
  open_memory_flow(a);
  if (given(in.FILE_XY0)) {
    u.ship_track = GET_FREE_UNIT();
    open_replaced(u.ship_track, trimmed(in.FILE_XY0));
    write_header_lines(u.ship_track, {"#  time    x0_tvg     y0_tvg"});
  }
  open_motion_series(s, u.series);
  open_point_series(a, c, u);
  open_prescribed_motions(a, c, u);
  if (!trimmed(in.SHIPPAR).empty()) {
    result_files.shippar_unit = SHIPPAR_UNIT;
    open_formatted_or_stop(SHIPPAR_UNIT, trimmed(in.SHIPPAR), "REPLACE");
  }
  open_animation(a, u);
  open_force_series(s, u.series);
  open_pressure_files(a, c, u);
  open_avd_series(s, u.series);
  open_point_force_and_rudder(a, c, u);
  open_strip_forces(a, u);
  open_drift_series(s, u.series);
  open_offbody_series(a, c, u);
  open_wave_added_series(s, u.series);
  open_aux_series(s, u.series);
  open_stream_files(a, u);
  // the waterline segments at z = 0 of the waterline data and the drift forces
  if (given(in.FILE_WLDAT) || given(in.FILEDRF)) panel_model::MAKE_WATERLINE_Z0(LISTING_UNIT, panel_model::grid.npatch);
}

}  // namespace kelvo::solver
