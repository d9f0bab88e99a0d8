// The rudder log.
#include "solver/regulators/rudder_log.hpp"

#include <cmath>
#include <string>
#include <vector>

#include "input/detail.hpp"
#include "panel_model/initfil.hpp"
#include "platform/file_helpers.hpp"
#include "solver/regulators/autopilot.hpp"
#include "solver/regulators/autopilot_detail.hpp"
#include "solver/core/force_context.hpp"
#include "solver/core/motion_state.hpp"
#include "solver/files/result_files.hpp"
#include "solver/core/run_control.hpp"
#include "solver/core/run_units.hpp"
#include "solver/core/messages.hpp"

namespace kelvo::solver {

RudderLogModule rudder_log;

namespace {
// The time, then up to 15 values a line; continuation lines start under the first value.
constexpr std::string_view kRecordFormat = "(F11.3,1P,15E11.3,:/(11X,15E11.3))";
}  // namespace

// Looked up at each call, so a unit set in the module takes precedence over that of the result
// files.
int rudder_log_unit() { return rudder_log.unit != 0 ? rudder_log.unit : result_files.RESULT_UNITS.rudder; }

int open_rudder_log(input::KelvoInp& items, int lis, int restart, int nstep) {
  if (items.IRUD == 0) input::detail::assign_text(items.FILERUD, "0");
  if (!input::detail::given(items.FILERUD)) return 0;
  const int unit = GET_FREE_UNIT();
  int opened = 0;
  panel_model::INITFIL(lis, unit, items.FILERUD, restart, 1, 3, opened, items.FILESTATUS);
  // Only a file reported as newly opened gets the header; otherwise the unit is returned with
  // nothing written.
  if (opened == 1) {
    bool ok = true;
    auto record = [&](auto&&... v) {
      fio::Writer w(unit, "*");
      (w << ... << v);
      // finish stands first so that it runs for each record, even after an earlier one has failed.
      ok = w.finish() == 0 && ok;
    };
    record("title=", "\"rudder_angle\"");
    record("variables=t,angle1,d2,d6,force1");
    record("zone i=", items.IRUD, " j=", nstep);
    if (!ok) stop_after_file_write_failure();
  }
  return unit;
}

// Needs histories with level 5 filled. A failed write ends in stop_after_file_write_failure.
void WRITE_RUDDER_LOG(int unit, float t, const FArray<float, 2>& sdis, int IRUD, float DENSITY, float GRAV,
                      const FArray<float, 1>& delta, const FArray<float, 2>& rudder_force) {
  if (IRUD <= 0) return;
  const float to_deg = 180.0f / pilot_detail::kPi, fscale = DENSITY * GRAV;
  // The first four values belong to rudder 1 and the body, and each further rudder adds two: IRUD
  // = 3 gives 4 + 2 * 2 = 8 values.
  std::vector<float> v = {delta(1) * to_deg, sdis(5, 2), sdis(5, 6) * to_deg, rudder_force(1, 2) * fscale};
  // The count is capped at kRudderSlots, so a larger IRUD does not read past the slots.
  for (int k = 2; k <= std::min(IRUD, kRudderSlots); ++k) {
    v.push_back(delta(k) * to_deg);
    v.push_back(rudder_force(k, 2) * fscale);
  }
  fio::Writer w(unit, kRecordFormat);
  // A solver time of 31.32 with GRAV = 9.81 is written as about 10.0.
  w << t / std::sqrt(GRAV) << v;
  if (w.finish() != 0) stop_after_file_write_failure();
}

void write_rudder_log_main_call(input::KelvoInp& items, RunControl& runctl) {
  const int unit = rudder_log_unit();
  // Equal counts also cover the case of no rudders and no jets.
  if (items.IJET == items.IRUD || unit == 0) return;
  // the auto-pilot's motion histories, or the main loop's before the first force step
  const MotionHistories& h = autopilot.motion != nullptr ? *autopilot.motion : main_loop_state.motion;
  // Angles, forces and motions are read as they stand at the call, so it must come after the
  // step's passes.
  WRITE_RUDDER_LOG(unit, runctl.t_step, h.sdis, items.IRUD, items.DENSITY, items.GRAV,
                   autopilot.delta, force_module.rudder_forces);
}

}  // namespace kelvo::solver
