#pragma once
// The main routine of kelvo_stru: the parameters and their summary box, the database set-up,
// the wave-load results with the checks of the time-domain parameters, the structural model,
// the load-transfer driver and the closing summary. A failed step is reported once
// (" *** ERROR RETURN FROM TOVRE" with its flag), the load files of the run are removed and the
// run ends with status 1.
#include <string>

namespace kelvo::stru {

// Error flags of the failed steps.
inline constexpr int FLAG_RESULTS = -1, FLAG_MODEL = -2, FLAG_DRIVER = -3, FLAG_DATABASE = -4;

struct StruMainState {
  // fixed once the parameters are read
  std::string INPUT = "stru";
  std::string file_type = ".FEM";
  float waterline = 0.0F;
  bool fluctuating_gravity = true;
  bool tanks = false;
  // state: the status of the current step
  int error_flag = 0;
  float forward_speed = 0.0F;
};
extern StruMainState stru_main_state;  // a test fixture starts with stru_main_state = {}

// The banner texts: program id, title, version, update text, notes and build date.
void PROGRAM_IDENT(std::string& id, std::string& title, std::string& version, std::string& update,
                   std::string& notes, std::string& release);
// Registers PROGRAM_IDENT as the version routine and STRU_MAIN as "AppMain".
void STRU_REGISTER();
void STRU_MAIN();
// Frees the module arrays of the results and of the driver.
void STRU_RELEASE();

// The summary box of the parameters on the listing.
void write_parameter_box();
// The checks of TSTART, TLAST, DELT and NSTEP against the instants of the time-domain results;
// a failed check stops the run after its block.
void check_time_parameters();

}  // namespace kelvo::stru
