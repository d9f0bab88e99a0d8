#pragma once
// Wave and motion fields of the animation output, per grid node of every sheet (the viewer's
// nodes: a sheet with nu x nv grid entries has (nu - 1)(nv - 1) of them, numbered sheet after
// sheet with the first index fastest; a half model appends its mirror half at p + ntot):
//   euler_matrix             E = Rz(psi) Ry(theta) Rx(phi) of the output level in linear runs;
//   vtf_panel_displacements  hull nodes move with the rigid body, free-surface nodes move
//                            horizontally with the body and vertically by the disturbance
//                            elevation (disp_local) or the incident elevation (disp_inc);
//   vtf_node_scalars         per active grid entry the disturbance pressure or elevation, the
//                            incident-plus-hydrostatic pressure or incident elevation, the total
//                            elevation and the slamming pressure;
//   byu_animation_step       the same fields per node for the text animation files, and on an
//                            output step one record group in each of them.
// Everything is nondimensional (lengths / ALENGTH, gravity 1); arithmetic in single precision.
#include <string>

#include "platform/farray.hpp"
#include "solver/files/pressure_files.hpp"
#include "waves/iwave.hpp"
#include "waves/lin_kernels.hpp"

namespace kelvo::solver {

// The grid sheets and the node tables the fields are formed on.
struct WaveFieldGrid {
  int nsheet = 0;
  const FArray<int, 1>* kind = nullptr;             // (nsheet) 1 skipped, 2 hull, 3 free surface
  const FArray<int, 1>* nu = nullptr;               // (nsheet) grid entries in the first direction
  const FArray<int, 1>* nv = nullptr;               // (nsheet)
  const FArray<int, 1>* body_point_flag = nullptr;  // (nsheet) 0: the hull sheet takes no part
  const FArray<float, 2>* P = nullptr;              // (3, nodes) node points, body frame
  const FArray<int, 2>* corner = nullptr;           // (4, nodes) the grid entries around each node
  const FArray<float, 2>* weight = nullptr;         // (4, nodes) their interpolation weights
  const FArray<float, 2>* Q = nullptr;              // (3, entries) grid-entry points
  const FArray<int, 1>* entry_active = nullptr;     // (entries) > 0: the entry carries an unknown
  const FArray<float, 2>* fs_s = nullptr;           // (3, entries) free-surface vectors, symmetric problem
  const FArray<float, 2>* fs_a = nullptr;           // (3, entries) antisymmetric problem (symmetry only)
  // the node count: sum of (nu - 1)(nv - 1)
  [[nodiscard]] int node_count() const;
};

// The motion and frame of the output step.
struct WaveFieldFrame {
  int lev = 5;
  int isym = 0;
  float t = 0;
  int MODE = 0;
  int ILIN = 0;
  float SPEEDX = 0, REFSPEEDX = 0, REFSPEEDY = 0;
  const FArray<float, 2>* sdis = nullptr;   // (1:5, nmot)
  const FArray<float, 2>* ssum = nullptr;   // (1:5, nmot): entry 6 the time integral of yaw
  const FArray<float, 1>* x0tvg = nullptr;  // (1:5)
  const FArray<float, 1>* y0tvg = nullptr;
  const waves::IWave* iwave = nullptr;
  waves::lin_components components;          // the input's component list
};

// The fields of the last animation step; disp_local is what the relative motions, the wave
// probes and the waterline read.
struct WaveFields {
  FArray<float, 2> disp_local, disp_inc;  // (3, 2 ntot)
  FArray<int, 1> panel_wave_flag;         // (2 ntot) 0 hull, 1 others
  FArray<float, 1> node_rad, node_fk, node_wave, node_slam, panel_vn;
  float T[3] = {0, 0, 0};                 // the frame offset of vtf_panel_displacements
  // Sizes the node fields for ntot nodes (mirror half included), keeping them when they fit.
  void ensure(int ntot);
};

// E = Rz(psi) Ry(theta) Rx(phi) of sdis(lev, 4..6) when ILIN = 0; E is left as it is otherwise.
void euler_matrix(int lev, int ILIN, const FArray<float, 2>& sdis, FArray<float, 2>& E);
// The same rotation for the angles given.
void rotation_zyx(float phi, float theta, float psi, float R[3][3]);

// The frame offset T = (REFSPEEDX t - x0tvg, REFSPEEDY t - y0tvg [- U ssum(lev, 6) when
// ILIN = 0], 0) into f.T, then disp_local, disp_inc and panel_wave_flag of every node.
void vtf_panel_displacements(const WaveFieldGrid& g, const WaveFieldFrame& fr, const FArray<float, 2>& E,
                             WaveFields& f);

// The pressure data of the body panels: pterm(5, npan, 15) (entry 5 of a record the term's
// pressure), pfk and phyd per collocation point; the mirror of point b is b + nhalf.
struct WaveFieldPressures {
  const FArray<float, 3>* pterm = nullptr;
  const FArray<float, 1>* pfk = nullptr;
  const FArray<float, 1>* phyd = nullptr;
  int npan = 0, nwet = 0, nhalf = 0;
  std::string FILE_SLAM = "0";
};
// node_rad, node_fk, node_wave and node_slam per active grid entry (mirror half at nact + a),
// then with ILIN > 0 the slamming pressure of the dry-part points.
void vtf_node_scalars(const WaveFieldGrid& g, const WaveFieldFrame& fr, const WaveFieldPressures& p, WaveFields& f);

// What the text animation reads besides the grid, the frame and the pressures.
struct ByuAnimationArgs {
  int nmot = 6;
  int output_flag = 0;       // 1 on an output step
  int transform_unit = 0;    // "_rigidmt.tra"
  int units[7] = {0, 0, 0, 0, 0, 0, 0};  // totwave, totpres, incwave, fkrpres, radwave, radpres, velnormal
  int hull_parts = 0, NSHEET_DRYVIEW = 0;
  int IRUD = 0;
  const FArray<int, 1>* IRUD_GLVIEW = nullptr;     // (IRUD)
  const FArray<float, 1>* rudder_angle = nullptr;  // (IRUD) radians
  const FArray<float, 2>* rudder_pos = nullptr;    // (3, IRUD)
  const FArray<float, 2>* svel = nullptr;          // (1:5, nmot)
  const FArray<float, 1>* sdis_now = nullptr;      // (nmot)
  const FArray<bool, 1>* mode_is_sym = nullptr;    // (nmot)
  const FArray<float, 3>* mode_vec = nullptr;      // (3, nmot, entries) mode displacements at the entries
  const FArray<float, 2>* nvec = nullptr;          // (nmot, entries): rows 1 to 3 the unit normal
  const FArray<float, 2>* mterm = nullptr;         // (nmot, entries)
  const FArray<float, 2>* bf_vel = nullptr;        // (3, base-flow points)
  const FArray<int, 2>* bf_point = nullptr;        // (4, nodes) base-flow points of each node
  int bf_mirror = 0;                               // mirror offset of the base-flow points
  const FArray<int, 1>* map_pterm = nullptr;       // (entries) entry -> collocation point of pterm
  const FArray<int, 1>* map_pfk = nullptr;         // (entries) entry -> point of pfk
  int entry_mirror = 0;                            // mirror offset of the entry arrays
  int mirror_switch = 0;                           // > 0: no mirror memory-flow terms, no eps_a
  // ILIN = 3: the node-averaged total pressures of "totpres.scl" (its unit is set here)
  const ParnPressureArgs* parn = nullptr;
};

// The text animation of one pass: the node fields, and with a nonzero total-wave unit on an
// output step the transformation records and the field records (E12.5, 3 or 6 a line). With
// ILIN = 0, E is formed from the Euler angles at the start and reset to the identity at the end.
void byu_animation_step(const WaveFieldGrid& g, const WaveFieldFrame& fr, const WaveFieldPressures& p,
                        const ByuAnimationArgs& a, FArray<float, 2>& E, WaveFields& f);

}  // namespace kelvo::solver
