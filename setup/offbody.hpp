#pragma once
// Off-body points of the set-up program: points in the fluid at which the solver reports the
// flow. The user points of the input and the points of a control surface are listed in
// "xoffbody.lis", read back and classified:
//   kind 1  below the free surface: the potential is evaluated directly at the point and at
//           six neighbours (a block of 7 evaluation points);
//   kind 2  on the free surface: interpolated from the four collocation points around it;
//   kind 3  near the free surface: interpolated as kind 2, and every corner unknown gets an
//           added panel with evaluation points at two depths below its collocation point.
// The off-body equation rows (SETEQNOFF) give, per evaluation point, the potential as a row
// over the unknowns and a row over the known values; the tables go to .jouxoff.
//
// All coordinates are those of the computation frame, nondimensional.
#include <array>

#include "input/program_inputs.hpp"
#include "platform/farray.hpp"

namespace kelvo::setup {

inline constexpr int kMaxOffbodyPoints = 10000;

// Module data of the off-body points (one instance for the run).
struct OffbodyPointsModule {
  int NOFF = 0, NOFFUDF = 0, NCS1 = 0, NCS2 = 0, NEV = 0, NINT = 0, NADDPAN = 0;
  FArray<int, 1> ioffkind, ioffev, ioffint;  // (NOFF)
  FArray<float, 2> xyzoff;                   // (3, NOFF)
  FArray<int, 1> ioffmir;                    // (NOFFUDF)
  FArray<float, 2> xev;                      // (3, NEV) evaluation points, blocks of 7
  // interpolation entries (NINT)
  FArray<int, 2> intnod, intapan;  // (4, NINT) corner unknowns, their added panels
  FArray<float, 2> intuv;          // (2, NINT) local coordinates
  FArray<int, 1> intquad, intedge;
  FArray<float, 1> intvsym;
  // added panels (NADDPAN)
  FArray<int, 1> apannod, apanev;
  float dxoff = 0, dyoff = 0, dzoff = 0;
  std::array<float, 2> fsdisratio{};
};
extern OffbodyPointsModule offbody_points;  // a test resets it with offbody_points = {}

// Squared area of the triangle of three horizontal points (Heron), never negative.
float tri_area_sq(const float p1[2], const float p2[2], const float p3[2]);
// Area of the quadrilateral C1..C4 as the triangles C1 C2 C4 and C2 C3 C4.
float quad_area(const float c1[2], const float c2[2], const float c3[2], const float c4[2]);
// Whether the horizontal point p lies in the quadrilateral of corners c (relative tolerance
// 0.001 on the area); a quadrilateral of zero area holds no point.
bool quad_contains(const float c[4][2], const float p[2]);

// Inverse of the bilinear map of the unit square (Q1 (0,0), Q2 (1,0), Q3 (1,1), Q4 (0,1)).
// Returns 0, or 1 (with u = v = 0) when u cannot be found.
int bilinear_local_coord(const float q[4][2], const float p[2], float& u, float& v);

struct LocalCoord {
  std::array<int, 4> nodes{};  // corner unknowns Q1..Q4
  float u = 0, v = 0;
  int edge = 0;      // 1: the element lies on the symmetry plane of a half model
  float vsym = 0;    // v of the point's companion on the symmetry-plane edge line
  int quadrant = 0;
  int fail = 0;
};
// Local coordinates of the horizontal point p around the collocation point of unknown k of
// the grid (panel_model::grid).
LocalCoord get_local_coord(int k, const float p[2], int isym);

// The list builders of the point set-up; each grows its list by one entry.
void addNewContlPanel(int lis, const LocalCoord& c);
// Finds or makes the added panel of unknown n (corner i of interpolation entry intno), whose
// evaluation points start at number nev_next. is_new: 1 when the panel was made.
void addNewOffPan(int lis, int i, int n, int nev_next, int intno, int& is_new);
void addNewIntegralPoints(int lis, const float p[3], float dxoff, float dyoff, float dzoff, int isym);
// -1 when the evaluation stencil about p reaches into the wet hull, else 0.
int wethull_check(int lis, int npatch, int ntot, int isym, const float p[3], float dxoff, float dyoff, float dzoff);

// Writes "xoffbody.lis" from the user points of the input and, with INFWADD >= 1, the points
// of the control surface.
void write_xoffbody(const input::SetupInput& in, float xmax, float xmin);
// Reads "xoffbody.lis" back, classifies the points, builds the tables and prints the listing
// table "Off-body points".
void OffbodyPoint_Setup(int lis, int npatch, int ntot, int isym, int infwadd, int noffudf);
// Writes .jouxoff on the open unit.
void writexoffwcs(int unit, int infwadd, int isym);

struct SeteqnoffArgs {
  int lis = 6;
  int jou1off = 16, jou1aoff = 17, jou2off = 18, jou4 = 14;
  int isym = 0, npatch = 0, ntot = 0;
  const int* ispline = nullptr;
  float sea_depth = -1;
};
// The off-body equation rows of every evaluation point.
void SETEQNOFF(const SeteqnoffArgs& a);

// The stages of the set-up main flow: points, rows and journal.
void offbody_points_stage(int lis, const input::SetupInput& in, float xmax, float xmin, int& noff, int& nev);
void offbody_rows_stage(int lis);
void offbody_journal_stage(int unit, int infwadd, int isym);

}  // namespace kelvo::setup
