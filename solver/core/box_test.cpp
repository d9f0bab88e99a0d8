// The half-open box tests of the load cuts.
#include "solver/core/box_test.hpp"

#include "panel_model/panel_model.hpp"

namespace kelvo::solver {

// With x faces at 0 and 10, x = 0 is outside and x = 10 inside, so two boxes sharing a face count
// a point on it once.
bool BOX_CONTAINS(float x, float y, float z, const float box[6]) {
  return box[0] < x && x <= box[1] && box[2] < y && y <= box[3] && box[4] < z && z <= box[5];
}

bool POINT_IN_BOX(float x, float y, float z, const float box[6], const panel_model::MeshTransform& f) {
  panel_model::TRANSFORM_POINT_INV(x, y, z, f.x0, f.y0, f.z0, f.angle_x, f.angle_y, f.angle_z, f.rotate_first);
  return BOX_CONTAINS(x, y, z, box);
}

}  // namespace kelvo::solver
