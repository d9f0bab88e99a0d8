#pragma once
// Sectional loads: the internal forces and moments across the load cuts of the three cut
// families (x, y and z cuts), one six-component load per cut for each of the 40 force kinds
// and their total.
//
// A cut has a cut point P, a box that holds the part of the body whose loads are summed and a
// shear height zs. Every contribution inside the box enters with its sign reversed (the load
// the rest of the body transmits across the cut); inertia enters as mass times acceleration.
// Moments are taken about P, the torsion (x-moment) about the shear height:
//   r = q - P,  Mx = ry Fz - (qz - zs) Fy,  My = rz Fx - rx Fz,  Mz = rx Fy - ry Fx.
// Boxes are half-open: xmin < x <= xmax, and the same in y and z, so two boxes that share a
// bound never count a panel twice.
//
// Everything is in the solver's nondimensional units.
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "input/faux.hpp"
#include "input/kelvo_inp_items.hpp"
#include "panel_model/panel_model.hpp"
#include "panel_model/waterline.hpp"
#include "platform/farray.hpp"
#include "solver/core/box_test.hpp"
#include "solver/core/run_control.hpp"

namespace kelvo::solver {

// a x b.
[[nodiscard]] std::array<float, 3> CROSS_VECTOR(const float a[3], const float b[3]);

// A frame trimmed by angle a about the y axis through (x0, z0): with dx = x - x0, dz = z - z0
// the point becomes x = dx cos a + dz sin a, z = dz cos a - dx sin a, the second height
// z2 = (z2 - z0) cos a - dx sin a; the box's x bounds are reduced by x0 and its z bounds by z0,
// each only when its magnitude is below the largest float (a bound not given stays as it is).
void TRIM_POINT_AND_BOX(float point[3], float& z2, float box[6], float z0, float angle, float x0);

// The waterline kind of one cut: for every waterline segment whose point lies in the box the
// force of the water wedge between the mean waterline and the relative elevation zr,
//   F = n L zr^2 / (2 sqrt(1 - nz^2)),
// applied at the segment point. A segment on a panel with a vertical normal has no finite
// wedge and adds nothing.
void WATERLINE_SECTION_LOADS(const float point[3], float zshear, const float box[6],
                             const panel_model::MeshTransform& frame, float out[6],
                             const panel_model::WaterlineSet& wline = panel_model::waterline.wline);

// The slender-element loads of one cut: six six-component loads (kinds 33 to 38) into out.
using MorLoadsHook = std::function<void(const float point[3], float zshear, const float box[6],
                                        const panel_model::MeshTransform& frame, float out[36])>;

// What LOADS reads of the run (shared by the three families of a step).
struct LoadsContext {
  // options
  int nmot = 6, ILIN = 0, IBERNOULLI = 0;
  bool GEOPRESS = false, INCLUDE_GREENWATER = false, LOUTGLO = false, LOAD_MOOR = false;
  bool dll_loads = false;        // USE_DLL with NPOSDLL > 0
  int NPOSDLL = 0;
  bool waterline_loads = false;  // ILIN = 0 with a calm-water waterline file
  bool slender_elements = false; // the slender-element model exists
  int IRUD = 0, NPROP = 0;
  int it = 0, NSTEP_OUTPUT = 1;  // the trace line comes on multiples of NSTEP_OUTPUT
  float t = 0;                   // step time it * dt
  panel_model::MeshTransform frame;  // the frame the boxes are given in (identity: body frame)

  // panels: wet hull panels 1..npan_wet, then the dry-part panels up to npan
  int npan_wet = 0, npan = 0;
  const FArray<float, 2>* xc = nullptr;            // (3, npan) collocation points
  const FArray<float, 1>* area = nullptr;          // (npan)
  const FArray<float, 2>* nvec = nullptr;          // (nmot, npan) generalised normals
  const FArray<int, 1>* pressure_index = nullptr;  // (npan) entry of the panel in ptot

  // pressures of the pass
  const FArray<float, 1>* ptot = nullptr;   // total pressure (points and dry panels)
  const FArray<float, 1>* phyd = nullptr;   // (npan) hydrostatic
  const FArray<float, 1>* pfk = nullptr;    // (npan) Froude-Krylov
  const FArray<float, 1>* pgrw = nullptr;   // (npan) green water; needed with INCLUDE_GREENWATER
  const FArray<float, 1>* geo1 = nullptr;   // (dry panels) geometric pressures; needed with GEOPRESS
  const FArray<float, 1>* geo2 = nullptr;
  const FArray<float, 3>* pterm = nullptr;  // (5, npan, 15) pressure components, level 5 current

  // motions (1:5, nmot), level 5 the current one; rotation matrix body to earth
  const FArray<float, 2>* sdis = nullptr;
  const FArray<float, 2>* svel = nullptr;
  const FArray<float, 2>* sacc = nullptr;
  const FArray<float, 2>* EUL = nullptr;

  // sectional mass records (LOUTGLO): mass and the two transfer matrices, (6, 6, all cuts)
  const FArray<float, 3>* record_mass = nullptr;
  const FArray<float, 3>* record_t1 = nullptr;
  const FArray<float, 3>* record_t2 = nullptr;

  // forces of the pass at points (body axes)
  const FArray<float, 1>* towing = nullptr;  // (6) force and moment at (XMTN, YMTN, ZMTN)
  float XMTN = 0, YMTN = 0, ZMTN = 0;
  const FArray<float, 1>* viscous = nullptr;        // (nmot); entry 4 the viscous roll moment
  const FArray<float, 2>* rudder_forces = nullptr;  // (100, nmot)
  const FArray<float, 1>* RUD_XR = nullptr;         // rudder positions
  const FArray<float, 1>* RUD_YR = nullptr;
  const FArray<float, 1>* RUD_ZR = nullptr;
  const FArray<float, 2>* prop_forces = nullptr;    // (nmot, NPROP)
  const FArray<float, 1>* XPROP = nullptr;
  const FArray<float, 1>* YPROP = nullptr;
  const FArray<float, 1>* ZPROP = nullptr;
  const FArray<float, 2>* spring_forces = nullptr;  // (nmot, 4)
  const FArray<float, 2>* spring_points = nullptr;  // (4, 3)
  const FArray<float, 2>* dll_forces = nullptr;     // (nmot, 10)
  const FArray<float, 1>* XDLL = nullptr;
  const FArray<float, 1>* YDLL = nullptr;
  const FArray<float, 1>* ZDLL = nullptr;
  int n_regulators = 0;                                 // regulator force points of the pass
  const FArray<float, 2>* regulator_points = nullptr;  // (3, n_regulators)
  const FArray<float, 2>* regulator_forces = nullptr;  // (6, n_regulators)
  const input::AuxForceTable* faux = nullptr;           // nullptr or no points: none

  const panel_model::WaterlineSet* wline = nullptr;  // needed with waterline_loads
};

// One cut family.
struct LoadCutFamily {
  int ncut = 0;
  int offset = 0;  // number of the family's first sectional mass record minus 1
  const FArray<float, 2>* point = nullptr;   // (3, >= ncut) cut points
  const FArray<float, 2>* box = nullptr;     // (6, >= ncut) xmin, xmax, ymin, ymax, zmin, zmax
  const FArray<float, 1>* zshear = nullptr;  // (>= ncut)
  const FArray<float, 3>* mass = nullptr;    // (6, nmot, ncut) per-cut body matrices
  const FArray<float, 3>* damping = nullptr;
  const FArray<float, 3>* stiffness = nullptr;
  FArray<float, 2>* totals = nullptr;  // (6, ncut) out
  FArray<float, 3>* kinds = nullptr;   // (6, ncut, 40) out, kinds in the order of the force-kind table
};

// Arrays of other steps that loads_main_call reads and whose home the run chooses: the
// pressures of the pressure step and the rotation matrix of the motion step. A null entry is
// taken from the solver's working arrays (the pressures) or is the identity (the rotation).
struct LoadsSources {
  const FArray<float, 1>* ptot = nullptr;  // default arrays.point_press_total
  const FArray<float, 1>* phyd = nullptr;  // default arrays.pan_press_hstat
  const FArray<float, 1>* pfk = nullptr;   // default arrays.pan_press_fk
  const FArray<float, 1>* pgrw = nullptr;  // default arrays.pan_press_greenwater
  const FArray<float, 2>* EUL = nullptr;
};

struct LoadsModule {
  // fixed for the run: where the pressures and the rotation are read (a test binds its own)
  LoadsSources sources;

  // run state between calls that the restart file does not keep: the time index into the
  // auxiliary-force table (it only moves forward) and the last interpolation weight
  int faux_index = 2;
  float faux_weight = 0;
  // fixed for the run: the slender-element loads, a test's stand-in; empty: Mor_loads on
  // morison_model
  MorLoadsHook mor_loads;
  // run state of the pass: regulator force points and their six-component forces, filled from
  // the regulators of the pass
  int n_regulators = 0;
  FArray<float, 2> regulator_points, regulator_forces;
  // scratch of one call
  std::array<std::vector<float>, 3> box_xyz;  // panel points in the frame of the boxes
  std::array<std::vector<int>, 3> sorted;     // panels in ascending box-frame x, y and z
  std::vector<float> slot_pressure;           // pressures of the active panel kinds, per panel
  std::vector<float> viscous_weight;          // A |nvec(4)| per panel
  std::vector<float> panel_record;            // per panel its point and A n
  std::vector<std::uint64_t> candidates;      // one bit per panel
  std::vector<float> faux_now;             // (6 per auxiliary point) interpolated
};
extern LoadsModule loads_state;  // a test starts with loads_state = {}

// The sectional loads of one family for the step. A failed trace write stops the run with
// "ERROR: Not able to write into debug.log.".
void LOADS(const LoadsContext& c, LoadCutFamily& f);

// LOADS as the time loop calls it: every family with cuts, in the order x, y, z, with its section
// offset (0, NLOAD1, NLOAD1 + NLOAD2), from the modules of the run.
void loads_main_call(input::KelvoInp& items, RunControl& runctl);
// The context of the run as loads_main_call gathers it (tests look at it).
[[nodiscard]] LoadsContext loads_context(input::KelvoInp& items, const RunControl& runctl);

}  // namespace kelvo::solver
