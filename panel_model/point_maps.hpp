#pragma once
// Output points of the input tied to the grid: wave-elevation and relative-motion points to the
// nearest grid node in the horizontal plane, pressure points to the nearest body panel.
#include "panel_model/panel_model.hpp"

namespace kelvo::panel_model {

// For each of the count points (x, y) the node of sheets 1..npatch, wet hull sheets (KP 2, MP 1)
// excepted, nearest in the horizontal plane; on a half model (isym 1) a point at y < 0 gets the
// mirror node (number plus the node count of the given half). A point farther than 1000 from
// every node keeps its result. Lists are 1-based.
void NEAREST_NODE_2D(int count, const float* x, const float* y, int isym, int npatch, int* result,
                     const Grid& g = grid);

// For each of the count points the body panel (1 .. nbody + npan_dry) whose collocation point is
// nearest; result is its panel number and the point becomes that collocation point turned by
// angle_y about the y axis and shifted by (x0, 0, z0). Without body panels the lists are left
// as they are.
void NEAREST_PANEL_3D(int count, float* x, float* y, float* z, int* result, int nbody, int npan_dry, float angle_y,
                      float x0, float z0, const Grid& g = grid);

}  // namespace kelvo::panel_model
