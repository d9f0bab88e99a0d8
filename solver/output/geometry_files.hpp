#pragma once
// The geometry file of the panel-pressure file: for every panel whose pressure the solver
// writes, its four corners, its collocation point, its normal into the body and its area, in
// full-scale units (<FILEPR>_geo); and, with the slender-element model, that model beside it
// (<FILEPR>_geoMorison).
#include <span>
#include <string>
#include <vector>

#include "input/kelvo_inp_items.hpp"
#include "panel_model/panel_model.hpp"
#include "platform/farray.hpp"
#include "solver/core/run_control.hpp"

namespace kelvo::solver {

struct MorisonModel;

// The panels of the pressure and geometry files in the solver's order: the wet hull panels of
// the modelled half, then the dry-part panels; for each its panel-table index (corner nodes
// and entry of the total pressure), its collocation point and its area.
struct WrittenPanels {
  int npan_wet = 0, ndry = 0;
  std::vector<int> table, colloc;
  std::vector<float> area;
};
// From the body lists of the grid: entries 1 .. nbody (or nbody / 2 on a mirrored model), then
// the ndry dry-part entries that follow all nbody entries.
[[nodiscard]] WrittenPanels written_panels(const panel_model::Grid& g, int ndry);
// The wet hull panels written: nbody, or nbody / 2 on a mirrored model.
[[nodiscard]] int written_wet_panels(const panel_model::Grid& g);

struct OutgeoArgs {
  int nmot = 6;
  std::string FILEPR;                       // 200 characters; the base of both names
  const FArray<float, 2>* nodes = nullptr;  // (3, nodes) node coordinates
  const FArray<float, 2>* moments = nullptr;  // (15, points) panel integrals, the first the area
  const FArray<float, 2>* nvec = nullptr;   // (nmot, points)
  const FArray<float, 2>* xct = nullptr;    // (3, points)
  const FArray<int, 2>* panel_nodes = nullptr;  // (4, panel-table entries)
  std::span<const int> table;               // panel-table index per written panel
  std::span<const int> colloc;              // collocation index per written panel
  float L = 1;
  int MOR_TOPSEL = 0;
  const MorisonModel* morison = nullptr;  // the slender-element model (MOR_TOPSEL != 0)
};

// Writes <FILEPR>_geo: the panel count, then per panel four corner records, the collocation
// point and the reversed normal in 3E18.6, the area in E18.6. A name too long for the path
// limit: "Name of _geo file is too long" (or "... _geoMorison ...") on the listing and the stop;
// a failed write: "ERROR: Not able to write into file." and the stop (status 0).
void OUTGEO(const OutgeoArgs& a);

// The table entry of OUTGEO: the grid of the run, its dry part and ALENGTH.
void outgeo_main_call(input::KelvoInp& items, RunControl& runctl);

}  // namespace kelvo::solver
