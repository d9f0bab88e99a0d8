#pragma once
// Panel neighbourhood of the grid nodes (the panels around every node with interpolation
// weights, completed across sheet borders by panels of sheets of the same type) and the
// interpolation of values and gradients at off-body points.
#include <array>

#include "platform/farray.hpp"

namespace kelvo::panel_model {

// The four slots of every node: unknown (collocation point) and physical panel number of each
// neighbour panel and its weight; the weights of a node sum to 1.
struct NeighbourTable {
  FArray<int, 2> nbr_unknown;   // (4, node)
  FArray<int, 2> nbr_panel;     // (4, node)
  FArray<float, 2> nbr_weight;  // (4, node)
};

struct NeighbourModule {
  int info_unit = 0;  // "neighbor.info", open to the end of the run once written
};
extern NeighbourModule neighbour;

// w_k = (1 / |d_k|^2) / sum_j (1 / |d_j|^2) over the n vectors d (n = 3 or 4); the reciprocals
// are formed in double precision and stored in single. A vector of length 0 (the node on a
// collocation point) takes the whole weight.
void INVERSE_SQUARE_WEIGHTS(int n, const std::array<float, 3>* d, float* w);

// Fills the table for every node of sheets 1..npatch (node numbering sheet after sheet, first
// grid index fastest) and writes "neighbor.info". Inner nodes take their four panels (inverse-
// square weights on free-surface sheets, 0.25 on others); border nodes take their own panels
// and are completed by panels of other sheets of the same type whose nearest edge passes
// within 0.01 / alength. nscratch: at least the node count (scratch of the in-sheet numbers).
void FIND_NEIGHBOUR(int lu, int nscratch, int isym, int npatch, const FArray<int, 1>& indom,
                    const FArray<int, 1>& NP1, const FArray<int, 1>& NP2, const FArray<int, 1>& KP,
                    const FArray<float, 2>& xct, const FArray<float, 2>& panel_corners, float alength,
                    NeighbourTable& table);

// Off-body tables (read by the off-body set-up of the solver).
struct OffBodyTables {
  FArray<int, 1> off_type;    // (npoff): 1 finite differences, 2 in an element, 3 below one
  FArray<int, 1> off_index;   // (npoff): type 1: first of the point's seven computation points
  FArray<int, 1> off_elem;    // (npoff): types 2 and 3: its element
  FArray<float, 2> off_xyz;   // (3, npoff)
  FArray<float, 2> fp_xyz;    // (3, computation point)
  FArray<int, 2> oel_nodes;   // (4, element): free-surface nodes of corners 1 to 4
  FArray<int, 2> oel_sub;     // (4, element): sub-point under each corner
  FArray<int, 1> oel_symflag; // (element): 1 when the element meets the plane of symmetry
  FArray<float, 2> oel_uv;    // (2, element): local coordinates of the point, in [0, 1]
  FArray<float, 1> oel_h;     // (element): position of the symmetry plane along v
  FArray<int, 1> osub_node;   // (sub-point): the node above it
  FArray<int, 1> osub_index;  // (sub-point): first of its two levels of seven computation points
};

// (f1 (1 - v) + f4 v)(1 - u) + (f2 (1 - v) + f3 v) u; corners 1 (0,0), 2 (1,0), 3 (1,1), 4 (0,1).
[[nodiscard]] float INTERP_BILINEAR(float f1, float f2, float f3, float f4, float u, float v);
// Along v a quadratic with zero slope at v = h (even) or a cubic vanishing at v = h (odd)
// through the end values, then linear in u.
[[nodiscard]] float INTERP_SYM_PLANE(float f1, float f2, float f3, float f4, float u, float v, float h, bool odd);
// The quadratic in z through (0, q0), (z1, q1), (z2, q2), at z.
[[nodiscard]] float INTERP_QUADRATIC_Z(float q0, float q1, float q2, float z1, float z2, float z);

// Value and gradient at every off-body point i = 1..npoff from the computation-point values p
// and the nodal values and gradients (3, node) of the free surface; points of other types leave
// the outputs as they are. anti: 1 for the antisymmetric problem (parities at the symmetry
// plane).
void GRAD_FROM_NEIGHBOURS(const FArray<float, 1>& p, FArray<float, 1>& value, FArray<float, 1>& gx,
                          FArray<float, 1>& gy, FArray<float, 1>& gz, int npoff, const FArray<float, 1>& nodal,
                          const FArray<float, 2>& nodal_grad, int isym, int anti, const OffBodyTables& t);

}  // namespace kelvo::panel_model
