#pragma once
// Regulator systems: active roll fins and controlled foils that add forces to the equations of
// motion. REGSIN reads their file once at start-up (unit 17), checks it against the limits
// MAXREG, converts the parameters and echoes them (unit 78); LOCATE_FIN puts every hull fin on
// its nearest hull panel. In every pass REGS sums the forces of all systems: the global fins
// (441 to 443) itself, the hull fins (451 to 453) through fins, the controlled foils (711)
// through fins711calc, and writes the selected intermediate variables (unit 18). REGS_UPDATE
// commits the foil states after each step.
#include <array>
#include <functional>
#include <string>

#include "input/kelvo_inp_items.hpp"
#include "platform/farray.hpp"
#include "solver/core/run_control.hpp"
#include "solver/core/run_units.hpp"

namespace kelvo::solver {

// What the regulator reader reads with.
struct RegsinArgs {
  int lis = LISTING_UNIT;
  int unit = REG_INPUT_UNIT;                  // the open regulator input file
  float grav = 0, density = 0;
  std::string_view regout, filestatus;
  float angle_y = 0, x0 = 0, z0 = 0;          // placement of the panel model
};

struct ForceContext;
struct ForceModule;

inline constexpr int REG_ECHO_UNIT = 78;
inline constexpr std::array<int, 3> MAXREG = {110, 5, 42};
inline constexpr int IV_SLOTS = 60;

// Module data of the regulators, fixed by REGSIN and LOCATE_FIN except the foil states (P23 to
// P40 of the model-711 members) and the names of the intermediate variables.
// Nothing of the regulators is in the restart file: their parameters are read again and their
// values formed again in every pass.
struct RegulatorsModule {
  // fixed once read (and located by LOCATE_FIN): the title, the regulators and their
  // parameters, the table of intermediate variables and the systems of its entries
  std::string title = std::string(80, ' ');
  int NRS = 0, IPRINT = 0, NIVS = 0;
  FArray<int, 1> MODEL{5}, MEMBER{5}, NRP{5};
  FArray<float, 3> rp{5, 5, 42};
  std::string IVFILE = std::string(200, ' ');
  // (model, member, variable number); ivsys: the system of each entry
  FArray<int, 2> IVTAB{3, 110};
  FArray<int, 1> ivsys{110};
  // run state: the units and whether the fins are located
  int lis = 6, echo_unit = 0, iv_unit = 0;  // echo_unit and iv_unit: 0 while not open
  bool located = false;                     // LOCATE_FIN has run
  // run state of the pass: intermediate variables, values and names of the slots, and the
  // selected ones
  FArray<float, 1> ivval{IV_SLOTS};
  FArray<std::string, 1> ivname{IV_SLOTS};
  FArray<float, 1> selected{110};
  FArray<std::string, 1> selected_name{110};
  // the point-force list of the last pass: count, points (3, 25), forces (nmot, 25)
  int npoint = 0;
  FArray<float, 2> point_xyz{3, 25}, point_force;
  RegulatorsModule();
};
extern RegulatorsModule regulators;  // a test starts with regulators = {}

[[nodiscard]] inline bool is_hull_fin(int model) { return model >= 451 && model <= 453; }

// Reads the open regulator file on a.unit into `regulators`, as described at the top; the
// result takes NIVS, the title and the file of the intermediate variables, and the number of
// hull fins.
void REGSIN(const RegsinArgs& a, RegsinResult& r);

// The panel model as LOCATE_FIN searches it: sheets with their types and panel counts, the
// per-point panel flag, the points (3, n) and frames (9, n: t1, t2, n), the mirror flag of a
// half model and the placement of the model (shift x, shift z, trim angle).
struct FinPanels {
  int nsheets = 0;
  const FArray<int, 1>* KP = nullptr;
  const FArray<int, 1>* NP = nullptr;
  const FArray<int, 1>* flag = nullptr;
  const FArray<float, 2>* points = nullptr;
  const FArray<float, 2>* frames = nullptr;
  int isym = 0;
  float x0 = 0, z0 = 0, trim = 0;
};
// Fills P19 to P29 of every hull-fin member and sets its NRP to 29. A fin for which no panel
// qualifies stops the run with its system and member number.
void LOCATE_FIN(const FinPanels& p);
// One member: panel J, mirror flag, fin frame into p19_29 (11 values).
void Haifin(const FinPanels& p, const float* rp_member, float* p19_29);

// The stages of the input phase: REGSIN, then LOCATE_FIN on panel_model::grid whenever a hull
// fin exists; write_nearest_panels locates the fins if that has not happened yet.
void regsin_stage(const RegsinArgs& a, RegsinResult& r);
void write_nearest_panels(int unit);

// What a pass of REGS reads of the run.
struct RegsPass {
  int nmot = 6;
  int kind = 2;  // 1 initial evaluation, 2 time loop
  float t = 0, dt = 0, U = 0;
  int ILIN = 0;
  const FArray<float, 2>* sdis = nullptr;  // (1:5, nmot)
  const FArray<float, 2>* svel = nullptr;
  const FArray<float, 2>* sacc = nullptr;
  const FArray<float, 1>* x0tvg = nullptr;  // (1:5) ship track
  const FArray<float, 1>* y0tvg = nullptr;
  float R[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};  // body rotation, ship to earth
  float M[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};  // the foil-velocity matrix
  float N[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};  // columns: the foil frame
  // the wave at an earth-fixed point: elevation and particle velocity
  std::function<void(const float p[3], float t, float& eta, float vel[3])> wave;
  // the fluid velocity parts of hull panel J (slots 21 to 41) for a member
  std::function<void(int J, bool mirror, int kind, float* slots)> hull_flow;
  // hull panel J: point and length of the steady frame velocity
  std::function<void(int J, float p[3], float& frame_speed)> hull_panel;
};

// One pass: F (nmot) the regulator forces, and the point-force list and the intermediate
// variables in `regulators`.
void REGS(const RegsPass& c, FArray<float, 1>& F);
// One hull fin with control mode METCON (1 to 3): the work vector w (nmot) its forces; returns
// the fin angle.
float fins(const RegsPass& c, int sys, int member, int METCON, FArray<float, 1>& w);
// One controlled foil: the work vector w (nmot) its forces.
void fins711calc(const RegsPass& c, int sys, int member, FArray<float, 1>& w);
// Commits the foil states after a step.
void REGS_UPDATE();

// The mirror rule and the memory flow of a hull fin (slots 24-35 of the member, exposed for
// the binding and its tests): velocity from the stencil s(1..9) of coefficients q and the
// known normal velocity O, in the frame (t1, t2, n).
std::array<float, 3> memory_flow_velocity(const float q[9], float O, const float frame[9]);

// The entries of the run: the FORCE hook (Fregs) and the end-of-step commit.
void fin_forces_pass(const ForceContext& c, ForceModule& f);
void regs_update_main_call(input::KelvoInp& items, RunControl& runctl);

}  // namespace kelvo::solver
