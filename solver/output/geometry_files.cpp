// The geometry files of the panel-pressure file.
#include "solver/output/geometry_files.hpp"

#include "platform/file_helpers.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "solver/core/arrays.hpp"
#include "solver/core/arrays_detail.hpp"
#include "solver/core/run_units.hpp"
#include "solver/core/messages.hpp"
#include "solver/morison/morison_forces.hpp"

namespace kelvo::solver {


// Builds the list of panels whose pressure is written and puts their geometry in a text file at
// full scale. written_panels picks the panels from the body lists of the grid, OUTGEO turns that
// list into one record per panel, and outgeo_main_call joins the two for the grid of the run. Both
// files get their names through checked_name, which stops the run before a file is opened under
// too long a name.
int written_wet_panels(const panel_model::Grid& g) { return g.isym == 1 ? g.nbody / 2 : g.nbody; }

WrittenPanels written_panels(const panel_model::Grid& g, int ndry) {
  WrittenPanels w;
  w.npan_wet = written_wet_panels(g);
  w.ndry = ndry;
  auto add = [&](int k) {
    w.table.push_back(g.body_panel_index(k));
    w.colloc.push_back(g.body_point_index(k));
    w.area.push_back(g.body_area(k));
  };
  // On a mirrored model with nbody = 800 and ndry = 20, this takes entries 1 to 400 and the next
  // loop 801 to 820; entries 401 to 800 are passed over.
  for (int k = 1; k <= w.npan_wet; ++k) add(k);
  for (int k = g.nbody + 1; k <= g.nbody + ndry; ++k) add(k);
  return w;
}

namespace {

// The name, or the stop when the working directory and the name exceed the path limit.
std::string checked_name(const std::string& base, std::string_view suffix, std::string_view too_long) {
  int status = 0;
  CHECK_PATH_LENGTH(static_cast<int>(base.size() + suffix.size()), status);
  if (status != 0) {
    list_line(LISTING_UNIT, too_long);
    STOP_PROGRAM(0);
  }
  return base + std::string(suffix);
}

}  // namespace

void OUTGEO(const OutgeoArgs& a) {
  trace_line("Enter OUTGEO...");
  const std::string base = trimmed(a.FILEPR);
  const std::string name = checked_name(base, "_geo", "Name of _geo file is too long");
  const int unit = GET_FREE_UNIT();
  open_formatted_or_stop(unit, name, "REPLACE");
  const int P = static_cast<int>(a.table.size());
  {
    fio::Writer w(unit, "*");
    w << P;
    if (w.finish() != 0) stop_after_file_write_failure();
  }
  const float L = a.L;
  for (int p = 0; p < P; ++p) {
    // Two index spaces meet here: e picks the corner nodes in the panel table, q the collocation
    // point, normal and area. Swapping them would mix the data of different panels.
    const int e = a.table[static_cast<std::size_t>(p)], q = a.colloc[static_cast<std::size_t>(p)];
    fio::Writer w(unit, "(5(3E18.6/),3E18.6/E18.6)");
    for (int c = 1; c <= 4; ++c) {
      const int node = (*a.panel_nodes)(c, e);
      for (int d = 1; d <= 3; ++d) w << (*a.nodes)(d, node) * L;
    }
    for (int d = 1; d <= 3; ++d) w << (*a.xct)(d, q) * L;
    for (int d = 1; d <= 3; ++d) w << -(*a.nvec)(d, q);
    // An area takes the length scale twice: 0.002 at L = 100 is written as 20.
    w << (*a.moments)(1, q) * L * L;
    if (w.finish() != 0) stop_after_file_write_failure();
  }
  if (fio::CLOSE(unit) != 0) stop_after_file_write_failure();
  if (a.MOR_TOPSEL != 0) {
    const std::string mor = checked_name(base, "_geoMorison", "Name of _geoMorison file is too long");
    const int u = GET_FREE_UNIT();
    open_formatted_or_stop(u, mor, "REPLACE");
    Mor_outgeo(*a.morison, u, L);
    if (fio::CLOSE(u) != 0) stop_after_file_write_failure();
  }
  trace_line("Exit OUTGEO...");
}

void outgeo_main_call(input::KelvoInp& items, RunControl&) {
  // Without a base name there is nothing to write, and the panel list is not built.
  if (!given(items.FILEPR)) return;
  const panel_model::Grid& g = panel_model::grid;
  const WrittenPanels w = written_panels(g, solve_main_state.npan_dry);
  OutgeoArgs a;
  a.nmot = arrays.nmot;
  a.FILEPR = items.FILEPR;
  a.nodes = &g.grid_nodes;
  a.moments = &g.panel_moments;
  a.nvec = &g.nvec;
  a.xct = &g.xct;
  a.panel_nodes = &g.panel_nodes;
  // The spans only view the vectors of w, so w must live until OUTGEO has returned.
  a.table = w.table;
  a.colloc = w.colloc;
  a.L = items.ALENGTH;
  a.MOR_TOPSEL = items.MOR_TOPSEL;
  a.morison = &morison_model;
  OUTGEO(a);
}

}  // namespace kelvo::solver
