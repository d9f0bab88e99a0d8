#pragma once
// Control surface of the wave added-resistance option (INFWADD = 1): a closed surface around
// the wet hull whose panel centroids, areas and outward normals, and whose waterline segment
// midpoints, lengths and outward horizontal normals, become off-body points of the set-up.
//
// Two ways to build it:
//   - the box method (gencsmesh, CSNOELM(3) > 1): a vertical elliptic cylinder around the hull
//     sized by getcsdim, from z = 0 down to a depth, closed by a flat bottom;
//   - from horizontal cuts of the wet hull (gencsmesh_new, CSNOELM(3) <= 1): the hull is cut
//     at a set of levels (intpan), the cuts are joined into oriented chains (cleanseg), pushed
//     away from the hull by a margin and merged into the outer envelope of all levels
//     (csloopupdate), points are spaced along every envelope loop (cspointsgen_length,
//     cspointsgen_area), stacked into a vertical wall and closed by bottom rings running in to
//     an inner line (csbottomline); gencselem turns the rings into the element tables.
// Both write the surface as finite-element cards to the side file "T7304.FEM" (debug output
// that no program reads back).
//
// Coordinates are those of the computation frame: z up, z = 0 the calm-water plane, lengths
// divided by ALENGTH; for a half model (symmetry flag 1) only y >= 0 is modelled. Loops run
// counter-clockwise seen from above (the hull on their left), so a ring's outward normal is
// its direction turned 90 degrees clockwise.
//
// How the off-body set-up takes the surface: after the control-surface stage the tables of
// control_surface hold NCS1 surface points (cs_points(1:3, i), cs_areas(i), cs_normals(1:3, i))
// and NCS2 waterline points (wl_points(1:2, i) with z = 0, wl_lengths(i), wl_normals(1:2, i)).
// The point list file lists cs_points and then (wl_points, 0.0); the off-body journal writes
// one record per surface point (its area and normal) and per waterline point (its length and
// normal). Nothing in these tables is changed after the stage.
#include <string>
#include <vector>

#include "platform/farray.hpp"

namespace kelvo::input {
struct SetupInput;
}

namespace kelvo::setup {

// The box of the box method, sized around the wet hull by getcsdim.
struct ControlSurfaceBox {
  float csa = 0, csb = 0, csh = 0;  // semi-axis in x, semi-axis in y, depth
  float csx0 = 0, csy0 = 0;         // centre of the ellipse
  int isym = 0;                     // copy of the symmetry flag
  int flag2 = 0;                    // second flag word, always 0
};

// Module data of the control surface (one instance for the run).
struct ControlSurfaceModule {
  // fixed once the surface is made: the off-body points of the surface
  int NCS1 = 0, NCS2 = 0;
  FArray<float, 2> cs_points;   // (3, NCS1) panel centroids, z <= 0
  FArray<float, 1> cs_areas;    // (NCS1)
  FArray<float, 2> cs_normals;  // (3, NCS1) outward unit normals
  FArray<float, 2> wl_points;   // (2, NCS2) waterline segment midpoints (z = 0)
  FArray<float, 1> wl_lengths;  // (NCS2)
  FArray<float, 2> wl_normals;  // (2, NCS2) outward horizontal unit normals

  // the box method
  ControlSurfaceBox csbox;

  // the method from horizontal cuts: loop tables, kept to the end of the run
  int nloop = 0;
  FArray<int, 1> wl_ptno;       // (nloop) points per ring
  FArray<int, 1> cs_loop_open;  // (nloop) 1 open half contour of a half model, 0 closed
  FArray<int, 1> cs_loop_nbot;  // (nloop) bottom element rings
  // the loop store: per loop its segments (x1, y1, x2, y2) in chain order, (4, count)
  std::vector<FArray<float, 2>> cs_loops;

  // scratch of the method from horizontal cuts, released when the element tables are built
  FArray<float, 1> cs_level_z;     // (nlev + 1) level heights, level 1 = 0, downwards
  FArray<int, 1> cs_loop_nlev;     // (nloop) wall levels of each loop
  FArray<float, 4> cs_wall_pts;    // (2, npt_max, nlev + 1, nloop) (x, y) of wall points
  FArray<float, 4> cs_bottom_pts;  // (2, npt_max, nbot_max + 1, nloop) (x, y) of bottom points
};
extern ControlSurfaceModule control_surface;  // a test starts with control_surface = {}

// The control-surface stage of the set-up run (INFWADD = 1): getcsdim and gencsmesh when
// CSNOELM(3) > 1, otherwise gencsmesh_new with the draught (units of the computation frame).
// The model placement must already be stored (set_mesh_transform) for the second method.
void control_surface_stage(int lis, const input::SetupInput& in, float draught);

// ---------------------------------------------------------------------------------------------
// Box method.

// Sizes the box around the collocation points of the wet-hull elements of panel_model::grid
// with CSDIMFACTOR(1..3): csh = f3 (zmax - zmin), csa = f1 (xmax - xmin) / 2, csb = f2 (ymax -
// ymin) (halved for a whole hull), centred on the x-extent (and y-extent of a whole hull).
// Stops the run when an element corner lies outside the ellipse.
void getcsdim(int lis, const FArray<float, 1>& CSDIMFACTOR);

// Meshes the elliptic cylinder of the box with CSNOELM (waterline segments of the half
// ellipse, side rows, bottom rows) and the side-row growth ratio r = CSDIMFACTOR(4); fills the
// point tables and writes "T7304.FEM".
void gencsmesh(int lis, const ControlSurfaceBox& box, const FArray<int, 1>& CSNOELM, float r);

// ---------------------------------------------------------------------------------------------
// Finite-element cards of the side file.

// Card layout: an 8-character name, four values in E16.8; more values continue on lines of 8
// blanks and four E16.8 values (72 columns per line).
inline constexpr const char* kCardFirstLine = "(A8,4E16.8)";
inline constexpr const char* kCardBlankName = "        ";
inline constexpr const char* kSideFileName = "T7304.FEM";
// Writes one card (values.size() a multiple of 4). Returns the I/O status.
[[nodiscard]] int write_fem_card(int unit, const char* name, const std::vector<float>& values);

// Writes the surface made from horizontal cuts (the loop tables and rings of control_surface)
// to "T7304.FEM", the points moved back to the frame of the panel-model file.
void write_t7304();

// ---------------------------------------------------------------------------------------------
// Wet-hull cuts.

// Cuts every active panel of the hull patches of panel_model::grid by the plane z = zc.
// Out: nseg segments cut_seg(1:2, 1:2, s) (end a, end b), their horizontal unit normals
// cut_nrm(1:2, s) and the size value of the level in cut_size(1..npanmax).
void intpan(int lis, int npatch, float zc, int npanmax, int& nseg, FArray<float, 2>& cut_nrm,
            FArray<float, 1>& cut_size, FArray<float, 3>& cut_seg);

// Orients, links and welds the segments of one level into chains (groups), snaps free ends
// onto y = 0, puts the segments in chain order and drops groups on the hull side of an earlier
// group. seg_link(1, s) / (2, s): previous / next segment, -1 a free end.
void cleanseg(int lis, int nseg, FArray<float, 2>& cut_nrm, FArray<float, 3>& cut_seg, int& ngroup,
              FArray<int, 1>& seg_group, FArray<int, 1>& seg_order, FArray<int, 2>& seg_link, float zc);

// Moves p = (x, y, z) from the computation frame into the frame of the panel-model file with
// the stored model placement.
void point_to_input_frame(float p[3]);

// ---------------------------------------------------------------------------------------------
// Loop store.

// Side class of segment S (x1, y1, x2, y2) against the reference segment T with the length
// scale lmax: 0 left, 1 right, 2 on the line, 3 crossing, -1 straddling without crossing.
[[nodiscard]] int segside(const float S[4], const float T[4], float lmax);

// Merges contour B (4, nB) into contour A (4, nA). merged = 1 when B is taken into R, 0 when R
// is A unchanged. capacity bounds the segments of R.
void mergecontours(const FArray<float, 2>& A, const FArray<float, 2>& B, int capacity, FArray<float, 2>& R,
                   int& merged);

// Takes the groups of one level into the loop store control_surface.cs_loops.
void csloopupdate(int nseg, const FArray<float, 3>& cut_seg, const FArray<int, 1>& seg_group,
                  const FArray<int, 1>& seg_order);

// ---------------------------------------------------------------------------------------------
// Point generation: the ring of wl_ptno points on the loop's segments (4, nseg), spaced by
// equal arc length or by equal area of the triangles to the loop centre.
void cspointsgen_length(int lis, int noelmhalfwl, int open, const FArray<float, 2>& segments, int wl_ptno,
                        FArray<float, 2>& ring);
void cspointsgen_area(int lis, int noelmhalfwl, int open, const FArray<float, 2>& segments, int wl_ptno,
                      FArray<float, 2>& ring);

// ---------------------------------------------------------------------------------------------
// Bottom line and element tables.

// The inner line of a loop's bottom: the deepest wall ring (2, n) collapsed onto a segment
// along the long axis of its bounding box, one point per ring point.
void csbottomline(int open, int n, const FArray<float, 2>& ring, FArray<float, 2>& line);

// Builds NCS1, NCS2 and the six point tables from the loop tables and rings, then releases
// the rings.
void gencselem(int lis);

// Geometry of a quadrilateral P1..P4 (x, y, z): split along P2-P4 into (P1, P2, P4) and
// (P2, P3, P4); area by Heron's formula, centroid area-weighted, normal (P4 - P2) x (P3 - P1).
void quadcentroid(const float P1[3], const float P2[3], const float P3[3], const float P4[3], float G[3]);
void quadnormal(const float P1[3], const float P2[3], const float P3[3], const float P4[3], float N[3]);
void quadarea(const float P1[3], const float P2[3], const float P3[3], const float P4[3], float& A);

// ---------------------------------------------------------------------------------------------
// Surface from horizontal cuts, with CSNOELM(1) elements on the half of the longest loop,
// CSNOELM(2) cut layers, CSDIMFACTOR = (offset factor, distribution factor, depth factor,
// growth ratio) and the maximum draught T.
void gencsmesh_new(int lis, const FArray<int, 1>& CSNOELM, const FArray<float, 1>& CSDIMFACTOR, int npatch,
                   float T);

// Steps of gencsmesh_new.
// Moves the chains of one level away from the hull by m = f cut_size(i): a free end a by +m
// and a free end b by -m in x (the bow and stern ends of a half contour), a shared vertex by m
// along minus the mean of the two segments' normals; a segment whose normals cancel with its
// predecessor's is dropped from its group (seg_group = 0) and not moved.
void offset_level_chains(float f, int nseg, const FArray<int, 2>& seg_link, const FArray<float, 2>& cut_nrm,
                         const FArray<float, 1>& cut_size, FArray<float, 3>& cut_seg, FArray<int, 1>& seg_group);
// One smoothing pass over a ring of n points (2, n).
void smooth_ring(FArray<float, 2>& ring, int n, bool is_open);

}  // namespace kelvo::setup
