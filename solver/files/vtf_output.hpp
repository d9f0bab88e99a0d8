#pragma once
// What the solver writes into the viewer's animation file: the model once at the start of the
// run as element blocks (one per wetted sheet, the dry part, the slender-element model, the
// sea bed) and, at every animation step, the pressures of the wet sheets and the dry part as
// scalar results, the wave elevation and body displacement at the nodes of every block as
// vector results, and the transformation of the external geometry. Coordinates, vectors and
// pressure heads are written times ALENGTH.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/farray.hpp"

namespace kelvo::solver {

// The panel model as the viewer blocks read it: nodes and panels in one global numbering, wet
// sheets first in sheet order (a mirrored half model has its sheet tables doubled), then the
// dry part. A sheet with n1 + 2 and n2 + 2 spline coefficients owns (n1 + 1)(n2 + 1) nodes and
// n1 n2 panels.
struct VtfModel {
  const FArray<float, 2>* nodes = nullptr;   // (3, nodes) nondimensional
  const FArray<int, 2>* panels = nullptr;    // (4, panels) global node numbers
  const FArray<int, 1>* ncoef1 = nullptr;    // (nbw) coefficient counts n1 + 2
  const FArray<int, 1>* ncoef2 = nullptr;    // (nbw) coefficient counts n2 + 2
  const FArray<int, 1>* type = nullptr;      // (nbw) 2 body, 3 free surface
  const FArray<int, 1>* subtype = nullptr;   // (nbw) 1 hull, else wall
  int nsheets = 0;                           // sheets as given (one half of a half model)
  int isym = 0;                              // 1: mirrored half model
  float alength = 1;
  [[nodiscard]] int nbw() const { return isym == 1 ? 2 * nsheets : nsheets; }
  [[nodiscard]] int sheet_nodes(int b) const { return ((*ncoef1)(b) - 1) * ((*ncoef2)(b) - 1); }
  [[nodiscard]] int sheet_panels(int b) const { return ((*ncoef1)(b) - 2) * ((*ncoef2)(b) - 2); }
};

// The slender-element model as the viewer reads it.
struct VtfSlender {
  bool active = false;
  const FArray<float, 2>* nodes = nullptr;     // (3, nodes) nondimensional
  const FArray<int, 1>* marker = nullptr;      // (elements) non-zero: a two-dimensional Morison element
  const FArray<int, 2>* node_refs = nullptr;   // (2, elements) first and second node
  const FArray<int, 1>* section_2d = nullptr;  // (sections) two-dimensional Morison elements per section
  [[nodiscard]] int node_count() const { return nodes == nullptr ? 0 : nodes->extent(2); }
  [[nodiscard]] int element_count() const { return marker == nullptr ? 0 : marker->extent(1); }
};

// The element blocks of the file and their result kinds; 0: the block is absent.
struct VtfBlocks {
  int nb = 0;
  std::vector<int> kinds;  // (nb) 0 none, 2 vectors, 3 scalars and vectors
  int dry = 0, slender = 0, sea_bed = 0;
};
// Wet sheets 1 .. nbw (kind 3 for sheet types 2 and 3, else 0), then the dry part when it has
// nodes (kind 3 with a positive pressure option, else 2), the slender-element model when it is
// active with elements (2), the sea bed when the depth is positive (2).
[[nodiscard]] VtfBlocks vtf_blocks(const VtfModel& m, int dry_nodes, int pressure_option, const VtfSlender& s,
                                   float depth);

// Block name of the k-th block of a kind: the word and k right-aligned in three characters.
[[nodiscard]] std::string vtf_block_name(std::string_view word, int k);

// ---- geometry, once after vtf_create --------------------------------------------------------
// Blocks 1 .. nbw; node_count and panel_count return the wet totals.
void wet_geometry(int lu, const VtfModel& m, int& node_count, int& panel_count);
// Block "Dry part": the dry nodes and panels that follow the wet ones.
void dry_geometry(int lu, const VtfModel& m, int wet_nodes, int dry_nodes, int wet_panels, int dry_panels,
                  int block);
// Block "Morison": the two-dimensional Morison elements as lines. A first node reference of 0
// writes its message on the listing and stops the run.
void vtf_morison_geometry(int lu, const VtfSlender& s, int block, float alength);
// The sea-bed box of the flagged free-surface panels (panel-type code 1) at z = -depth, nine
// nodes kept nondimensional in store (3, 9) and written as block "Sea Bed" of four quadrilaterals.
struct VtfSeaBedArgs {
  float depth = 0;
  int isym = 0;
  const FArray<int, 1>* panel_type = nullptr;    // (panels) per panel, global numbering
  const FArray<float, 2>* centres = nullptr;     // (3, panels) panel centre points
  int nsheets = 0;                               // nbw
  const FArray<int, 1>* sheet_panels = nullptr;  // (nbw) panels per sheet
  const FArray<int, 1>* sheet_type = nullptr;    // (nbw)
  int block = 0;
  float alength = 1;
  char grid_type = 'r';                          // 'c': circular free surface
};
void vtf_sea_bed_geometry(int lu, const VtfSeaBedArgs& a, FArray<float, 2>& store);

// ---- results, per animation step -----------------------------------------------------------
// The rigid body motion of the step: rotation R (3 x 3, column by column), translation t (surge,
// sway, heave of the named history level) and the reference translation t0; F the fixed 4 x 4
// transformation of the external geometry (column by column).
struct VtfMotion {
  float R[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  float t[3] = {0, 0, 0};
  float t0[3] = {0, 0, 0};
};
// d = R X - X + (t - t0) at the nondimensional point X.
[[nodiscard]] std::array<float, 3> vtf_rigid_displacement(const VtfMotion& mo, const float X[3]);
// M = [R | t - t0] F, 3 x 4 column by column.
[[nodiscard]] std::array<float, 12> vtf_transformation(const VtfMotion& mo, const float F[16]);

// Per panel in the global numbering, nondimensional.
struct VtfPressures {
  const FArray<float, 1>* fkhs = nullptr;   // Froude-Krylov and hydrostatic
  const FArray<float, 1>* rad = nullptr;    // radiation
  const FArray<float, 1>* total = nullptr;
  const FArray<float, 1>* hydro = nullptr;  // hydrostatic
  const FArray<float, 1>* slam = nullptr;   // slamming (first column of its table); read when FILE_SLAM is not "0"
};
// Wet sheets of type 2 or 3: types 5, 3, 1, 7 (and 9 with slamming) over their panels;
// panel_offset returns the number of wet panels.
void vtf_pressure_linear(int lu, int step, const VtfPressures& p, const VtfModel& m, int& panel_offset,
                         std::string_view file_slam);
// The dry part (block nbw + 1): type 3 zeros, 5 and 1 the total, 7 total - hydrostatic, 9 slamming.
void vtf_pressure_linear(int lu, int step, const VtfPressures& p, int wet_panels, int dry_panels, int block,
                         std::string_view file_slam, float alength);

// The vectors of every block (types 6, 4, 2) and the transformation of the step (code -99).
struct VtfVectorArgs {
  int step = 0;
  const FArray<float, 2>* A = nullptr;  // (3, nodes) body: displacement; free surface: incident elevation
  const FArray<float, 2>* B = nullptr;  // (3, nodes) free surface: radiated elevation
  const VtfModel* model = nullptr;
  int dry_nodes = 0, dry_block = 0;     // the dry nodes follow the wet nodes in model->nodes
  const VtfSlender* slender = nullptr;  // nullptr or inactive: no slender-element vectors
  int slender_block = 0;
  VtfMotion motion;
  const float* F = nullptr;             // 16 values
};
void vtf_vector(int lu, const VtfVectorArgs& a);
// The horizontal rigid displacement of the nine sea-bed nodes, types 6, 4, 2.
void vtf_sea_bed_vectors(int lu, int step, int block, const VtfMotion& mo, const FArray<float, 2>& store,
                         float alength);

}  // namespace kelvo::solver
