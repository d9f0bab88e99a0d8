#pragma once
// Mode geometry of the body points (displacement, generalised normal and turn of the normal per
// unit amplitude of every mode) and the current earth-fixed positions of the points.
#include <array>

#include "panel_model/panel_model.hpp"
#include "platform/farray.hpp"

namespace kelvo::panel_model {

struct KinematicsModule {
  // fixed after CALC_DXCT_VEL_DVEL
  FArray<float, 3> dxct;       // (3, nmot, slot): displacement per unit amplitude of each mode
  FArray<float, 3> dnvec;      // (3, nmot, slot): change of the panel normal per unit amplitude
  FArray<float, 3> node_dxct;  // (3, 7..nmot, node): node displacement of each flexible mode
  // state of the current stage, set by BODY_DISPLACEMENTS
  FArray<float, 2> xct_pos;    // (3, slot)
  FArray<float, 2> body_pos;   // (3, npan)
};
extern KinematicsModule kinematics;

// Sizes the arrays (contents cleared).
void allocate_kinematics(KinematicsModule& km, int nmot, int nslot, int npan, int nnode);

// a x b.
[[nodiscard]] std::array<float, 3> VCROSS(const std::array<float, 3>& a, const std::array<float, 3>& b);

// For every body slot i = 1..npan: the mode displacements dxct, generalised normals
// nvec(k, p) = n . dxct(:, k, p) and normal changes dnvec at its point p, and the body copies;
// a slot without a point (-1) gets zero copies, a point without a usable normal (|n|^2 < 0.9)
// zero mode data and a warning on lu. With nmot > 6 also the flexible-mode displacements of the
// body nodes (of the mirror half and the dry part too when ilin > 0, up to node_count).
void CALC_DXCT_VEL_DVEL(int nmot, int nslot, int npan, int lu, int npatch, int node_count, int ilin,
                        Grid& g = grid, KinematicsModule& km = kinematics);

// Motion state read by BODY_DISPLACEMENTS.
struct BodyMotion {
  const FArray<float, 2>* sdis = nullptr;  // (5, nmot) mode displacements over five time levels
  const float* x0tvg = nullptr;            // (5) earth-fixed x of the reference point
  const float* y0tvg = nullptr;            // (5)
  const float* EUL = nullptr;              // 3 x 3 rotation, column by column
  int level = 5;
};

// Earth-fixed positions of the points and body panels at the motion's time level. A linear run
// (ilin < 1) shifts the points of sheets 1..npatch (and their mirrors) by x0tvg; a nonlinear run
// turns the free-surface and non-body points by the yaw and shifts them, and moves the body
// points (wet and dry) by EUL (r + flexible deflection) + (X, Y, Z). With threads > 1 (from a
// stage: platform/team.hpp) the team forms the positions side by side, with the same bits.
void BODY_DISPLACEMENTS(int nmot, int nbody, int npan_dry, const BodyMotion& m, int ilin, int nslot, int npatch,
                        int npan, const Grid& g = grid, KinematicsModule& km = kinematics, int threads = 1);

}  // namespace kelvo::panel_model
