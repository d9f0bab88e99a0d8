#pragma once
// Waterline segments of the wet hull: one per body panel with an edge on z = 0, with its
// nearest hull collocation point and the free-surface border nodes on either side; and the
// calm-water reference waterline read from a text file.
#include <string_view>
#include <vector>

#include "panel_model/panel_model.hpp"

namespace kelvo::panel_model {

// One waterline segment (20 four-byte fields in this order).
struct WaterlineSegment {
  float point[3] = {0, 0, 0};  // mean of the midpoints of the panel's waterline edges
  float length = 0;            // sum of their lengths
  float normal[3] = {0, 0, 0}; // unit normal of the panel's unknown
  int node1 = 0;               // nearest free-surface border node with f < 0; 0: none
  int node2 = 0;               // nearest free-surface border node with f > 0; 0: none
  float weight1 = 0, weight2 = 0;
  int iunk = 0;                // unknown of the body panel whose collocation point is nearest
  int ipanel = 0;              // its panel number
  int ilist = 0;               // its position in the body panel list
  float step_values[6] = {0, 0, 0, 0, 0, 0};  // relative-elevation values of the current step
};
static_assert(sizeof(WaterlineSegment) == 80);

struct WaterlineSet {
  int nseg = 0;
  std::vector<WaterlineSegment> seg;  // seg[i - 1] is segment i
};

struct WaterlineModule {
  WaterlineSet wline;   // fields 1-14 fixed once built; step values change every step
  WaterlineSet wline0;  // calm-water reference, fixed once read
};
extern WaterlineModule waterline;

// Builds waterline.wline from the body panels of g (panel_nodes, grid_nodes, xct, nvec, the
// body lists and the sheet tables). A node is on the waterline when z > -1e-5. A panel whose
// two waterline nodes share no edge writes "Inconsistency check:" to lu and stops the run.
void MAKE_WATERLINE_Z0(int lu, int npatch, const Grid& g = grid);

// Reads waterline.wline0 from the named text file (nseg, then x y z, second and sixth step
// value per segment, free form) and makes it nondimensional: lengths and the second value by
// length_scale, the sixth by density * gravity * length_scale. A file that cannot be opened
// writes its lines to lu and stops the run.
void GET_WATERLINE_CALM_WATER(int lu, std::string_view file, float density, float gravity, float length_scale);

}  // namespace kelvo::panel_model
