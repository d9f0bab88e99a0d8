#pragma once
// The point series of an output step, at full scale (L = ALENGTH, g = GRAV, rho = DENSITY,
// time t sqrt(L / g)):
//   FILEREL        relative motion between hull point and water surface
//                  zrel = heave + R31 x + R32 y + (R33 - 1) z - zeta   (ILIN != 0, R = EUL)
//                  zrel = heave + roll y - pitch x - zeta               (ILIN = 0)
//   FILEWEL        incident and total elevation at the wave probes
//   FILEPRESS      rho g L times the pressure of the panel of each selected point
//   FILEPRESS_GRN  rho g L times the pressure and L times the water height of each deck point
//   FILEACCEL      a = A + alpha x p [+ omega x (V + omega x p) when ILIN = 3] + flexible modes,
//                  turned about y by the model transformation's second angle, times g
// IFORM 0 writes a record per point (the accelerations a record per step), IFORM 1 a record
// per step; any other IFORM writes nothing. Layouts: L1 (F14.6,1P,100E14.6), L2
// (14X,1P,8E14.6), L3 (14X,1P,8E14.6,1P,8E14.6). A failed write stops the run.
#include "input/kelvo_inp_items.hpp"
#include "platform/farray.hpp"

namespace kelvo::solver {

inline constexpr const char* kPointLayout1 = "(F14.6,1P,100E14.6)";
inline constexpr const char* kPointLayout2 = "(14X,1P,8E14.6)";
inline constexpr const char* kPointLayout3 = "(14X,1P,8E14.6,1P,8E14.6)";

struct PointSeriesArgs {
  int lu = 6;       // listing
  int l = 5;        // history level
  int nmot = 6;
  float t = 0;      // nondimensional time
  const input::KelvoInp* items = nullptr;
  const FArray<float, 2>* sdis = nullptr;  // (1:5, nmot)
  const FArray<float, 2>* svel = nullptr;
  const FArray<float, 2>* sacc = nullptr;
  const FArray<float, 2>* EUL = nullptr;   // (3, 3)
  float beta = 0;                          // second angle of the panel model's transformation
};

// Relative-motion values per point: zeta (total), zeta0 (incident), zdisp, zvel, zacc.
struct RelativeMotionValues {
  const FArray<float, 1>* zeta = nullptr;
  const FArray<float, 1>* zeta0 = nullptr;
  const FArray<float, 1>* zdisp = nullptr;
  const FArray<float, 1>* zvel = nullptr;
  const FArray<float, 1>* zacc = nullptr;
};

// The relative motion zrel of point i (nondimensional).
[[nodiscard]] float relative_motion(const PointSeriesArgs& a, int i, float zeta);
void write_relative_motions(const PointSeriesArgs& a, int unit, const RelativeMotionValues& v);
// wel_pair (2, NWEL): incident and total elevation per probe.
void write_wave_probes(const PointSeriesArgs& a, int unit, const FArray<float, 2>& wel_pair);
// pressure (NPRESS): the nondimensional pressure at each selected point.
void write_selected_pressures(const PointSeriesArgs& a, int unit, const FArray<float, 1>& pressure);
// deck (2, NPRESS_GRN): the nondimensional pressure and water height of each point's deck cell.
void write_deck_pressures(const PointSeriesArgs& a, int unit, const FArray<float, 2>& deck);
// The acceleration of body point p (nondimensional, not yet turned or scaled).
void point_acceleration(const PointSeriesArgs& a, const float p[3], float acc[3]);
void write_accelerations(const PointSeriesArgs& a, int unit);

}  // namespace kelvo::solver
