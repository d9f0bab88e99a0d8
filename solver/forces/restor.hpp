#pragma once
// The linear restoring matrices of the body in its calm-water position, formed once per run
// before the time loop: the hydrostatic part from the wetted hull panels and the weight part
// from the mass and the centre of gravity.
#include <vector>

#include "panel_model/panel_model.hpp"
#include "platform/farray.hpp"

namespace kelvo::solver {

// What RESTOR reads: the sheets of the panel model with their panels in the running numbering.
struct RestorInput {
  int nmot = 6;
  int isym = 0;                      // 1: half model mirrored in y = 0
  std::vector<int> sheet_panels;     // panel count per sheet, in stored order
  std::vector<int> sheet_wet;        // 0 = dry
  std::vector<int> sheet_type;       // 3 = free-surface sheet
  const FArray<int, 1>* colloc_flag = nullptr;  // (npan): 1 for the panels with a collocation point
  const FArray<float, 2>* colloc = nullptr;     // (3, npan) collocation points, body frame
  const FArray<float, 2>* area = nullptr;       // (>= 1, npan): the area in row 1
  const FArray<float, 2>* nvec = nullptr;       // (>= 3, npan) generalised normals
  float mass = 0, XCG = 0, ZCG = 0;
  int ILIN = 0;
  const FArray<int, 1>* dry_list = nullptr;     // dry-part panel numbers; entries start+1..start+count
  int dry_start = 0, dry_count = 0;
  const FArray<bool, 1>* mode_is_sym = nullptr;  // (nmot)
  float add_rest_44 = 0;                         // ADD_REST(4,4)
  int out_unit = 6;                              // the roll warning goes here
};

// The inputs as the panel model holds them: the sheets' panel counts NP, wet flags MP and
// types KP, the collocation flags indom, the points xct, the areas (first panel moment), nvec,
// and the dry-part panels behind the nbody wet body panels of body_point_index.
[[nodiscard]] RestorInput restor_input_from_grid(const panel_model::Grid& g, int nmot, int npan_dry);

// Fills weight_restoring and hydrostatic_restoring (resized to nmot x nmot) and writes the
// roll-stability warning when the roll restoring is not positive.
void RESTOR(const RestorInput& in, FArray<float, 2>& weight_restoring, FArray<float, 2>& hydrostatic_restoring);

}  // namespace kelvo::solver
