#pragma once
// Prescribed auxiliary forces: forces and moments that act on the body at fixed points and vary
// in time, read at start-up into one time table in working units. The force summation
// interpolates the table in time; the sectional loads and the "_faux" force file read it too.
//
// Sources, the first whose file item is not "0" wins:
//   FILE_FAUX         the solver's own layout (text, list-directed)
//       nfaux
//       x y z of point 1 .. nfaux                     metres, input frame
//       faux_input_frame faux_rhs faux_moments
//       t fx fy fz [mx my mz] of point 1 .. nfaux     one record per time, s, N, N m
//   FILE_FAUX_TAVI    the marine-operations workbench: t and fx fy fz mx my mz per point, one
//                     record per time; the points from FILE_TAVIFORCELOCATIONS (one record
//                     "index coordinate" per coordinate, x y z of each point in turn, metres in
//                     the input frame, as the items XAUXI.. give them) or from NAUXI/XAUXI..
//   FILE_FAUX_VANTOR  the wind-turbine program's tower-end and mooring-line files (vantor.hpp)
#include "input/inslv.hpp"
#include "platform/farray.hpp"

namespace kelvo::input {

inline constexpr int kMaxAuxForces = 100;

// The auxiliary-force table of the run. Built once by the input processing, read-only after.
struct AuxForceTable {
  int nfaux = 0;                                        // force points, at most 100
  int nfaux_steps = 0;                                  // time records
  FArray<float, 2> faux_points{{1, 3}, {1, kMaxAuxForces}};  // x, y, z of each point, working units
  FArray<float, 3> faux_table;  // (1:6, 1:nfaux, 1:nfaux_steps): fx fy fz mx my mz; 0 where not given
  FArray<float, 1> faux_times;  // (1:nfaux_steps), working units
  // > 0: the vectors were given in the input frame (they are rotated into the model frame here)
  int faux_input_frame = 0;
  // not 0: the forces stay out of the equations of motion and of the sectional loads (the
  // force summation's faux_exclude)
  int faux_rhs = 0;
  // 0: three force components per point; > 0: forces and moments, the moments applied too (the
  // force summation's faux_add_moments)
  int faux_moments = 0;
};
extern AuxForceTable AUX_FORCE_TABLE;

// Third group of steps of INSLV_RIGID: fills AUX_FORCE_TABLE from the chosen source in working
// units (times * sqrt(g/L), forces / (rho g L^3), moments / (rho g L^4), points / L in the model
// frame). Runs after inslv_frame_and_points (XAUXI.. already / L and in the model frame) and
// uses inslv.sqrt_g_over_l. Every error ends the run with status 0. The own-layout file stays
// open to the end of the run.
void inslv_aux_forces(InslvContext& c);

}  // namespace kelvo::input
