#pragma once
// The rudder log FILERUD: a text series with, per time step, the time, the angle and sway force
// of every rudder and the body's sway and yaw.
#include "input/kelvo_inp_items.hpp"
#include "platform/farray.hpp"

namespace kelvo::solver {

struct RunControl;

struct RudderLogModule {
  // fixed once the log is open
  int unit = 0;  // 0: no log
};
extern RudderLogModule rudder_log;  // a test starts with rudder_log = {}

// The unit of the run's rudder log: the module's, else the one the result-file step opened; 0
// for none.
[[nodiscard]] int rudder_log_unit();

// The opening of the log with the result files: FILERUD becomes "0" when IRUD is 0; a given
// FILERUD is opened on a free unit (continued on a restart) and a new file gets its three
// header records (title, variables, zone with IRUD and nstep). Returns the unit, 0 for none.
int open_rudder_log(input::KelvoInp& items, int lis, int restart, int nstep);

// One record: t / sqrt(GRAV) in F11.3, then in 1PE11.3 the angle of rudder 1 (degrees), the
// sway sdis(5, 2), the yaw sdis(5, 6) (degrees) and the sway force of rudder 1 times DENSITY
// GRAV, then angle and force of rudders 2 .. IRUD; 15 values after the time on a line, further
// values on continuation lines under them. Nothing for IRUD <= 0.
void WRITE_RUDDER_LOG(int unit, float t, const FArray<float, 2>& sdis, int IRUD, float DENSITY, float GRAV,
                      const FArray<float, 1>& delta, const FArray<float, 2>& rudder_force);

// The rudder log as the time loop calls it: after the passes of a step, when the log is open and
// not all entries are jets, the record of the step from the auto-pilot's angles, the force
// step's rudder forces and the motion histories bound with the auto-pilot.
void write_rudder_log_main_call(input::KelvoInp& items, RunControl& runctl);

}  // namespace kelvo::solver
