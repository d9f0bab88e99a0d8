#pragma once
// The panel pressures in files: the panel-pressure file of every output step (WRITE_GRIF) and
// the node-averaged pressures of one frame of the text animation file "totpres.scl"
// (WRITE_PARN_PRESSURES).
#include <span>
#include <string>
#include <vector>

#include "platform/farray.hpp"

namespace kelvo::solver {

struct WriteGrifArgs {
  int ILIN = 0;
  float DENSITY = 1, GRAV = 1, L = 1;
  int unit = 0;    // the panel-pressure file; 0: not open
  float t = 0;     // time of the step (nondimensional)
  const FArray<float, 1>* ptot = nullptr;  // total pressure, reached through the panel-table index
  std::span<const int> table;              // panel-table index per written panel
  int npan_wet = 0, ndry = 0;              // wet hull panels of the modelled half, dry-part panels
  std::string FILEPR;                      // 200 characters, named in the failure message
};

// For t > 0 and an open unit: the time t sqrt(L/g), then the pressures of panels 1 .. P times
// rho g L, (F11.3,1P,100E13.5) and continuation lines (11X,1P,100E13.5); P = npan_wet, plus
// the dry-part panels when ILIN is not 0. Then the trace line "GRIF-file is not written" on
// debug.log. A failed pressure line: "ERROR: Not able to write data to unit: " with FILEPR on
// the listing and the stop (status 0).
void WRITE_GRIF(const WriteGrifArgs& a);

struct ParnPressureArgs {
  int trace_number = 0;                        // written with the trace line
  const FArray<float, 1>* ptot = nullptr;
  int nnodes = 0;
  const FArray<int, 2>* panel_nodes = nullptr;  // (4, panel-table entries)
  std::span<const float> area;                  // per written panel
  std::span<const int> table;                   // panel-table index per written panel
  int unit = 0;                                 // "totpres.scl"
};

// The node pressure: the area-weighted mean of the total pressures of the panels that name
// the node among their corners (a node named twice counts the panel twice), 0 for a node no
// panel touches; the nnodes values six to a line in E12.5, nondimensional. A failed frame
// write stops the run with "ERROR: Not able to write into file.".
void WRITE_PARN_PRESSURES(const ParnPressureArgs& a);
// The node values alone.
[[nodiscard]] std::vector<float> node_pressures(const ParnPressureArgs& a);

}  // namespace kelvo::solver
