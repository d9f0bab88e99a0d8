#pragma once
// Dry-part geometry: the plain panel mesh of the hull above the calm waterline, appended to the
// combined grid (nodes, panels, points and body panels after the wet ones), with a volume and a
// port-starboard symmetry check of the whole body written to debug.log.
#include "panel_model/panel_model.hpp"
#include "platform/farray.hpp"

namespace kelvo::panel_model {

struct DryPartModule {
  FArray<int, 2> dry_sheet_list;  // (2, nsheet2) as read; fixed after start-up
};
extern DryPartModule dry_part;

struct ReadrygeoArgs {
  int lu = 6;        // listing unit
  int unit = 0;      // the open dry-part geometry file, positioned at its start; closed on return
  int ilin = 0;      // 0: a linear run reads the file but does not add the dry part
  bool include_greenwater = false;  // the dry panels' corners go into panel_corners
  float alength = 1;
  int ntot = 0;      // slot offset of the dry panels in panel_corners
};

struct ReadrygeoResult {
  float xdry_max = -1.0e15f, xdry_min = 1.0e15f;  // x extent of the dry nodes
  int nsheet2 = 0, npan_dry = 0;                  // 0 in a linear run
  int node_count = 0;       // nnode_wet + nnodes_dry; 0 in a linear run
  int npan_dry_read = 0, nnodes_dry_read = 0;     // the counts as read
};

// Centroid, unit normal -w/|w| and area |w|/2 of the triangle P1 P2 P3, w = (P2 - P1) x (P3 - P1);
// corners as x1 x2 x3 y1 y2 y3 z1 z2 z3. Returns 1 for a triangle with no direction (its
// angles collapse: |w| at most 1e-6 |P2 - P1| |P3 - P1|): normal (1, 0, 0), area 0; else 0.
int TRIANGLE_PANEL_GEOMETRY(const float corners[9], float centroid[3], float normal[3], float& area);

// Reads the dry-part file on a.unit and, with a.ilin != 0, appends it to g: nodes after
// g.nnode_wet, panel numbers after g.nelem, points after g.npoint, body panels after g.nbody;
// g.npoint and g.nelem grow by the dry panel count. Counts, node numbers and closing entries of
// the panel list are checked against the file's own counts and the arrays; every error writes
// its lines to a.lu and stops the run.
void READRYGEO(Grid& g, const ReadrygeoArgs& a, ReadrygeoResult& r);

}  // namespace kelvo::panel_model
