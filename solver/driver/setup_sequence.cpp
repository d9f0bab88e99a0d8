// The set-up sequence of kelvo_solve and the restart entry.
#include "solver/driver/loop_calls.hpp"
#include "solver/driver/setup_sequence.hpp"

#include <cmath>

#include "input/inslv.hpp"
#include "panel_model/sheet_kinds.hpp"
#include "platform/fio.hpp"
#include "solver/core/arrays_detail.hpp"
#include "solver/regulators/autopilot.hpp"
#include "solver/output/force_kind_records.hpp"
#include "solver/output/geometry_files.hpp"
#include "solver/setup/local_flow.hpp"
#include "solver/motion/manoeuvre.hpp"
#include "solver/pressure/pressures.hpp"
#include "solver/driver/solve_main.hpp"
#include "solver/core/messages.hpp"
#include "solver/driver/start_time.hpp"
#include "solver/files/timeinfo.hpp"
#include "solver/setup/wave_inputs.hpp"
#include "waves/get_waves.hpp"

namespace kelvo::solver {


namespace {

constexpr const char* kInslv = "rcij from Inslv    ";
constexpr const char* kStars = "rcij from *****    ";

// A routine of the set-up sequence behind its trace line and the dump of rcij.
void traced_call(void (*routine)(input::KelvoInp&, RunControl&), std::string_view trace, std::string_view label,
                 input::KelvoInp& items, RunControl& runctl) {
  trace_line(trace);
  dump_rcij(label);
  routine(items, runctl);
}

}  // namespace

float nondimensional_ramp_length(float RAMP_LENGTH, float GRAV, float ALENGTH) {
  return std::sqrt(GRAV / ALENGTH) * RAMP_LENGTH;
}

bool has_free_surface_sheet(const panel_model::Grid& g, int nsheets) {
  for (int s = 1; s <= nsheets; ++s)
    if (g.KP(s) == panel_model::kFreeSurfaceSheet) return true;
  return false;
}

void dump_rcij(std::string_view label) { dump_matrix(label, solve_main_state.rcij); }
void dump_eul(std::string_view label) { dump_matrix(label, main_loop_state.attitude.EUL); }

void SETUP_SEQUENCE(input::KelvoInp& in, RunControl& runctl) {
  MainProgramValues& v = main_loop_state.values;

  // 1: the wave model, and the amplitudes as it leaves them.
  if (waves::waves_requested(wave_inputs(in))) {
    get_waves_main_call(in, runctl);
    for (int i = 1; i <= in.NOMEGA; ++i) v.amplitude_saved(i) = in.AMPLTD(i);
  }
  // 2: the nearest slender-element nodes of the auxiliary-force locations.
  if (given(in.FILE_FAUX) || given(in.FILE_FAUX_TAVI) || given(in.FILE_FAUX_VANTOR))
    faux_nearest_nodes_main_call(in, runctl);
  // 3-4: hydrostatics and restoring.
  traced_call(static_main_call, "Enter STATIC...", kInslv, in, runctl);
  traced_call(restor_main_call, "Enter RESTOR...", kInslv, in, runctl);
  // 5: the ramp length of the incident wave.
  v.ramp_length = nondimensional_ramp_length(in.RAMP_LENGTH, in.GRAV, in.ALENGTH);
  // 6: manoeuvring stations.
  if (in.MANOEUVRE) manoeuvre_quantity_main_call(in, runctl);
  // 7-8: the journals of the set-up program, the base-flow velocities.
  traced_call(prelim_main_call, "Enter PRELIM...", kStars, in, runctl);
  traced_call(output_bfvelocities_main_call, "Enter OUTPUT_BFvelocities...", kStars, in, runctl);
  // 9: the free-surface condition matrices.
  if (has_free_surface_sheet(panel_model::grid, solve_main_state.nsheets)) {
    trace_line("Enter SETFSC...");
    dump_rcij(kStars);
    if (in.SPLINES)
      setfsc_main_call(in, runctl);
    else
      setfsc_fd_main_call(in, runctl);
  }
  // 10-11: the model summary, the steady local flow.
  traced_call(write_model_summary_main_call, "Enter OUTHIST...", kStars, in, runctl);
  traced_call(local_main_call, "Enter LOCAL...", kStars, in, runctl);
  // 12: the geometry files.
  if (given(in.FILEPR)) {
    trace_line("Enter OUTGEO2...");
    outgeo_main_call(in, runctl);
  }
  // 13-14: initial conditions, auto-pilot.
  traced_call(init_main_call, "Enter INIT...", kStars, in, runctl);
  dump_eul("EUL from INIT    ");
  traced_call(init_pilot_main_call, "Enter INIT_PILOT...", kStars, in, runctl);
  dump_eul("EUL from Inslv    ");
}

void RESTART_ENTRY(input::KelvoInp& in, RunControl& runctl) {
  main_loop_state.values.istep0 = input::inslv.restart_step;
  read_restart_main_call(in, runctl);
  seteul_restart_main_call(in, runctl);
  if (in.ILIN != 0) PRESSURE_TERMS_RESTART(in, runctl);
  fio::Writer w(LISTING_UNIT, "*");
  w << "Restart after time step no. " << main_loop_state.values.istep0;
  (void)w.finish();
}

void SETUP_AND_START(input::KelvoInp& in, RunControl& runctl) {
  SETUP_SEQUENCE(in, runctl);
  if (in.ISTART != 0)
    RESTART_ENTRY(in, runctl);
  else
    START_TIME(in, runctl);
}

}  // namespace kelvo::solver
