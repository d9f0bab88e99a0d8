#pragma once
// The half-open box tests of the load cuts and of the slender elements' share in them.
#include "panel_model/panel_model.hpp"

namespace kelvo::solver {

// The point moved by TRANSFORM_POINT_INV with the frame, then the half-open box test.
[[nodiscard]] bool POINT_IN_BOX(float x, float y, float z, const float box[6], const panel_model::MeshTransform& frame);
// The half-open box test of the point as it is: xmin < x <= xmax, ymin < y <= ymax, zmin < z <= zmax.
[[nodiscard]] bool BOX_CONTAINS(float x, float y, float z, const float box[6]);

}  // namespace kelvo::solver
