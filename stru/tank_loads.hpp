#pragma once
// Tank pressures: every load case other than 1 in which elements carry a hydro-pressure surface
// load (BEUSLO of load type 3) is a tank. The liquid of a tank is at rest relative to the tank
// under the apparent acceleration A and has zero pressure at x0: p = s rho_t A (x0 - x) at a face
// centroid x. Also the reads of the model's surface loads that the element loads share.
#include <array>
#include <map>
#include <utility>
#include <vector>

#include "interface_files/element_geometry.hpp"
#include "stru/loaded_faces.hpp"
#include "stru/pressure_loads.hpp"

namespace kelvo::stru {

inline constexpr int TANK_CAPACITY = 100;
inline constexpr int TANK_NONE = -1;          // no tank load case in the model
inline constexpr int TANK_TOO_MANY = -2;      // more tank load cases than the tables hold

// The BEUSLO records of the current occurrence, each with its length word first, in the walk
// order of the record layer: 1 by load case, 2 element by element (the order of a file that
// gives the loads of each element in turn). The default walk order stays 1.
std::vector<std::vector<float>> read_surface_loads(int order = 1);
// The element records ELEMENT_PRESSURE_LOAD reads, for the current load case of the geometry
// access, both through the record layer by their references.
interface_files::ElementRecordReads model_record_reads();

// The loaded faces of element iel of the current occurrence when it carries the surface load of
// the load case of `reads`; false when it carries none or its type has no loaded faces.
bool element_faces(const interface_files::ElementRecordReads& reads, int iel, int& ext, LoadedFaces& faces);

struct TankSet {
  std::vector<int> tanks;                           // load-case numbers, in the order first met
  std::vector<std::array<Vec3, 8>> box;             // corners, model axes
  std::vector<Vec3> acc_point, zero_point;          // per tank, model axes
  // time domain, per tank and instant: b / g and the zero-pressure point
  std::vector<std::vector<Vec3>> b_over_g, x0;
  // frequency domain, per tank and item iw + (ih - 1) nW: real and imaginary parts of A / g
  int nw = 0;
  std::vector<std::vector<Vec3>> re_over_g, im_over_g;
};

// The tank list and boxes of the model; status 0, TANK_NONE or TANK_TOO_MANY (with its line).
void TANK_DEFINITION(int nse, const PanelFrame& frame, TankSet& t, int& status);
// a = a_M + alpha x d, plus w x (v_M + w x d) unless lin_snap; rec: the instant's column.
[[nodiscard]] Vec3 POINT_ACCELERATION_TD(bool lin_snap, const Vec3& d, int j);
// The tanks and their table of apparent accelerations and zero-pressure points per instant.
void TANK_ACCELERATIONS_TD(int nse, const PanelFrame& frame, TankSet& t, int& status);
// The imaginary and the real parts of the apparent acceleration at point P of result set `set`
// at encounter frequency we: A = -we^2 (u + theta x (P - M)) + theta x gvec.
void POINT_ACCELERATION_FD(const Vec3& P, int set, float we, Vec3& im, Vec3& re);
// The tanks and their table per heading and wavelength (none left out).
void TANK_ACCELERATIONS_FD(int nse, const PanelFrame& frame, float froude, TankSet& t, int& status);
// The frequency-domain tank pressure records of every loaded face of the element: one complex
// record per item, or a real and an imaginary one with NON_COMPLEX.
void TANK_LOADS_FD(const FaceLoadModel& model, const ElementLoadCall& element, float rho_g, const TankSet& t,
                   int tank, LoadFile& file, PressureLoadResult& result);
// The tank pressure records of every loaded face of the element and every instant.
void TANK_LOADS_TD(const FaceLoadModel& model, const ElementLoadCall& element, float rho_g, const TankSet& t,
                   int tank, int ISTATIC, LoadFile& file, PressureLoadResult& result);

}  // namespace kelvo::stru
