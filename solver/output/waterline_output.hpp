#pragma once
// Wave elevation along the hull's waterline segments (panel_model::waterline.wline) in every
// output step, the unformatted waterline file and the generalised waterline force per mode.
//
// The six step values of a segment, in their order:
//   1 incident elevation, 2 total elevation, 3 relative total elevation,
//   4 relative incident elevation, 5 body vertical displacement, 6 pressure correction.
#include "platform/farray.hpp"

namespace kelvo::solver {

struct WaterlineElevationArgs {
  int lis = 6;
  int level = 5;  // level of the motion history
  int ILIN = 0;   // nonlinear option
  int nmot = 6;
  const FArray<float, 2>& sdis;       // (1:5, nmot)
  const FArray<float, 2>& rad_nodes;  // (3, nodes) radiated-wave vectors per grid node
  const FArray<float, 2>& inc_nodes;  // (3, nodes) incident-wave vectors per grid node
  const FArray<float, 2>& R;          // (3, 3) body axes in earth axes
  // ILIN = 0: the total pressure per point, read at the segment's unknown, and the two terms
  // subtracted from it, read at the segment's panel; nullptr: the correction is 0
  const FArray<float, 1>* total_pressure = nullptr;
  const FArray<float, 1>* term_a = nullptr;
  const FArray<float, 1>* term_b = nullptr;
};
// Fills the six step values of every segment: elevations weight-interpolated between the two
// end nodes, the body's vertical displacement at (x, y, 0) (heave + R31 x + R32 y when ILIN is
// not 0, heave - pitch x + roll y otherwise, plus the flexible modes), and with ILIN = 0 the
// pressure correction.
void WATERLINE_ELEVATION(const WaterlineElevationArgs& a);

// The header 3.1415925 (bits 0x40490FDA), 1, ILIN, N and the N segment records when the file
// is at its beginning; then the step record t sqrt(L / g) and one record of six values per
// segment: h L, incident L, relative incident L, total L, relative total L, correction rho g L.
// Records carry 4-byte length markers also on a unit opened for stream access. A write that
// fails writes its line to the listing and stops the run.
void WRITE_WATERLINE_FILE(int lis, int unit, int ILIN, float t, float DENSITY, float GRAV, float ALENGTH);

// result(k) = sum over segments of 0.5 l zeta^2 / sqrt(1 - nz^2) (n . phi_k) with zeta the
// relative total elevation and phi_k the displacement of mode k at the segment point. A
// segment with a vertical normal has no horizontal extent to carry the elevation: it adds
// nothing.
void WATERLINE_MODE_FORCES(int lis, int nmot, FArray<float, 1>& result);

// Bits of the file's first word.
inline constexpr unsigned WATERLINE_FILE_TAG = 0x40490FDAu;

struct WaterlineOutputModule {
  // run state; not in the restart file
  int header_unit = 0;  // unit whose header has been settled (written, or kept on a restart)
};
extern WaterlineOutputModule waterline_output;  // a test starts with waterline_output = {}

}  // namespace kelvo::solver
