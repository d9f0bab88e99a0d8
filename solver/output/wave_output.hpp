#pragma once
// The wave fields of the output step and the animation files of the run:
//   relmot_block         brings the free-surface arrays and the frame offset to the output step
//                        ("vtf": euler_matrix, vtf_panel_displacements, vtf_node_scalars and, on
//                        a frame, the viewer results; "byu": byu_animation_step after the
//                        relative motions) and forms the relative-motion values;
//   point_series_step    the relative motions, wave probes, selected and deck pressures;
//   accelerations_step   the selected accelerations;
//   panel_pressure_step  the panel-pressure file (FILEPR) of the step;
//   open_animation_output  the viewer file with its geometry, or the text animation files and
//                        the rigid-motion transformation file (FILEWP already ends in ".vtf").
#include <string>
#include <string_view>

#include "input/kelvo_inp_items.hpp"
#include "platform/farray.hpp"
#include "solver/output/output_step.hpp"
#include "solver/files/result_files.hpp"
#include "solver/files/vtf_output.hpp"
#include "solver/output/wave_fields.hpp"

namespace kelvo::solver {

struct WaveOutputModule {
  // state of the run: the fields of the last block, the relative-motion values of the step
  WaveFields fields;
  FArray<float, 1> rel_tot, rel_inc, rel_dz, rel_vz, rel_az;  // (NREL)
  FArray<float, 2> wel_pair;                                  // (2, NWEL)
  int ncopy = 0;
  FArray<int, 1> copy_panel{1};
  FArray<float, 1> copy_elev{1};
  // the viewer's model, fixed once the geometry is written
  FArray<int, 1> ncoef1, ncoef2, type, subtype;  // (nbw) sheet tables, doubled for a half model
  VtfBlocks blocks;
  int dry_nodes = 0, dry_panels = 0, wet_panels = 0;
  FArray<float, 2> sea_bed{{1, 3}, {1, 9}};
  // scratch of the step
  FArray<float, 2> fs_s, fs_a, bf_vel;
  FArray<int, 1> entry_map;
  FArray<float, 1> total_panel, hydro_panel, rudder_angle;
  FArray<float, 2> rudder_pos;
};
extern WaveOutputModule wave_output;  // a test starts with wave_output = {}

void relmot_block(OutputContext& c);
void point_series_step(OutputContext& c);
void accelerations_step(OutputContext& c);
void panel_pressure_step(OutputContext& c);
// The node-pressure frame of the text animation in a body-exact run: every body panel of the
// panel model, wetted first, then the dry part, with its area, its corner nodes and the total
// pressure of its panel; the grid's node count.
[[nodiscard]] ParnPressureArgs text_animation_node_pressures();

// The title of the viewer file: TITLEVTF, or when it is "0" the panel-model file name after
// its last "\" (or "/") up to its last ".tvg" (to its end without one).
[[nodiscard]] std::string viewer_title(std::string_view TITLEVTF, std::string_view panel_file);
// Parts of the rigid-motion transformation file: the shown rudders among the first IRUD - IJET,
// twice the sheets, the dry-geometry parts and NSHEET_DRYVIEW unless ILIN = 3.
[[nodiscard]] int transformation_parts(const input::KelvoInp& in, int nsheets, int dry_parts);

// The animation set-up of FILES.
void open_animation_output(int lu, input::KelvoInp& in, ResultUnits& u);

}  // namespace kelvo::solver
