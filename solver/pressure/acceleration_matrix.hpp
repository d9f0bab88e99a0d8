#pragma once
// The generalised pressure force per unit mode acceleration of the nonlinear options, rebuilt
// every pass from the panels that carry pressure.
#include <string>

#include "platform/farray.hpp"

namespace kelvo::solver {

// A panel carries pressure when the total pressure at its point is at least this.
inline constexpr float kPressedLimit = 1e-7f;

struct AccelerationMatrixArgs {
  int nmot = 6, npan = 0;
  int nbody = 0;  // body panels (both halves of a half model)
  int ndry = 0;   // dry-part panels, numbered after the body panels
  int isym = 0;
  const FArray<int, 1>& panel_point;    // (npan) point of the panel in the total-pressure numbering
  const FArray<int, 1>& panel_colloc;   // (npan) collocation point of the panel
  const FArray<bool, 1>& mode_is_sym;   // (nmot)
  const FArray<float, 1>& area;         // (npan)
  const FArray<float, 2>& pvec;         // (nmot, npan) generalised normals
  const FArray<float, 2>& pot_rla;      // (nmot, collocation points) local potential per unit acceleration
  FArray<float, 2>& rla;                // (nmot, nmot) out: column j the force per unit acceleration of mode j
  const FArray<float, 2>& aslam;        // (nmot, npan) slamming pressure per unit acceleration
  const FArray<float, 1>& ptot;         // (points) total pressure
  bool GEOPRESS = false;
  const FArray<float, 2>& dry_row;      // (nmot, ndry) per-mode row of each dry panel (GEOPRESS)
  FArray<float, 2>& body_part;          // (nmot, nmot) work, kept by the caller
  FArray<float, 2>& slam_part;
  FArray<float, 2>& dry_part;
  std::string FILE_SLAM = "0";
  int DRY_PRESS = 0;
};

void ACCELERATION_MATRIX(AccelerationMatrixArgs& a);

}  // namespace kelvo::solver
