#pragma once
// The time-domain result store of kelvo_stru and its two readers: READ_TD_RESULTS takes the
// panel pressures from the result file's W1PANPRE records, READ_TD_RESULTS_TH from the solver's
// panel-pressure time history (then applies the W1PANPRE records too). Both read the result
// sets, point forces, gravity in the ship's attitude, velocities, accelerations and, with a
// slender-element model, the element and node loads of the result file and of <GRIPRE>_HsOutPut.
// Vectors are stored turned into the structural axes (T of the hydro results, no translation).
#include <string>
#include <string_view>

#include "platform/farray.hpp"

namespace kelvo::stru {

inline constexpr int SECTION_LOAD_UNIT = 25;
inline constexpr int SLENDER_GEOMETRY_UNIT = 26;
inline constexpr int TD_RECORD_WORDS = 100;

struct TdStore {
  // fixed once the reader has run
  int NSETS = 0;
  FArray<float, 1> TD_TIME;            // (NSETS)
  FArray<float, 2> TD_PRESSURE;        // (NPP, NSETS)
  int NPT = 0;
  FArray<float, 2> TD_POINT_XYZ;       // (3, NPT), not turned
  FArray<float, 3> TD_POINT_FORCE;     // (3, NSETS, NPT)
  FArray<float, 2> TD_GRAVITY;         // (3, NMOT)
  FArray<float, 2> TD_VELOCITY;        // (6, NVEL)
  FArray<float, 2> TD_ACCELERATION;    // (6, NACC)
  int NBELOAD = 0, NBNLOAD = 0;
  FArray<int, 1> TD_ELEM_NO;           // (NBELOAD)
  FArray<float, 3> TD_ELEM_POS;        // (2, NBELOAD, NSETS)
  FArray<float, 3> TD_ELEM_LOAD;       // (3, NBELOAD, NSETS)
  FArray<int, 1> TD_NODE_NO;           // (NBNLOAD)
  FArray<float, 3> TD_NODE_LOAD;       // (6, NBNLOAD, NSETS)
  // the section-load file; its node lines are those of the slender-element nodes only
  // (HS_NBNODE, from the section geometry), while NBNLOAD also counts auxiliary-force nodes
  int HS_NBNODE = 0;
  FArray<int, 1> HS_ELEM_NO;           // (NBELOAD)
  FArray<float, 3> HS_ELEM_POS;        // (2, NBELOAD, NSETS)
  FArray<float, 3> HS_ELEM_LOAD;       // (3, NBELOAD, NSETS)
  FArray<int, 1> HS_NODE_NO;           // (HS_NBNODE)
  FArray<float, 3> HS_NODE_LOAD;       // (3, HS_NBNODE, NSETS)
};
extern TdStore td_store;  // a test fixture starts with td_store = {}

// rho_g: gravity times water density; ISTATIC 0: the hydrostatic part rho g z is taken out of
// the panel pressures and the section-load file is read; GRIPRE: the result-file prefix.
// status: 0, a negative database status, -1 (pressure layout), -1102 (time-history panel
// count), 7309 (a missing group) or -1110 (a record number outside its array).
void READ_TD_RESULTS(float rho_g, int ISTATIC, std::string_view GRIPRE, int& status);
void READ_TD_RESULTS_TH(float rho_g, int ISTATIC, std::string_view GRIPRE, int& status);

}  // namespace kelvo::stru
