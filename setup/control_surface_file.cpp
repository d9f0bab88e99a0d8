// The control-surface side file "T7304.FEM": the surface as finite-element model cards
// (nodes, four-node shell elements with a unit surface load, one boundary card).
#include <string>
#include <vector>

#include "panel_model/panel_model.hpp"
#include "platform/file_helpers.hpp"
#include "platform/fio.hpp"
#include "setup/control_surface.hpp"
#include "setup/control_surface_detail.hpp"
#include "setup/journals.hpp"
#include "setup/setup_main.hpp"

namespace kelvo::setup {

int write_fem_card(int unit, const char* name, const std::vector<float>& values) {
  std::string first(name);
  first.resize(8, ' ');  // A8 would right-justify a shorter name
  for (std::size_t i = 0; i + 3 < values.size(); i += 4) {
    fio::Writer w(unit, kCardFirstLine);
    w << (i == 0 ? std::string_view(first) : std::string_view(kCardBlankName)) << values[i] << values[i + 1]
      << values[i + 2] << values[i + 3];
    if (const int st = w.finish(); st != 0) return st;
  }
  return 0;
}

void write_t7304() {
  const ControlSurfaceModule& cs = control_surface;
  const int lis = jou_units.listing;
  const char* header = "ERROR: Detected in write_t7304: ";
  const int unit = GET_FREE_UNIT();
  fio::OpenSpec open_spec;
  open_spec.file = kSideFileName;
  open_spec.status = "REPLACE";
  open_spec.form = "FORMATTED";
  if (fio::OPEN(unit, open_spec) != 0)
    cs_detail::stop_with(lis, header, {"  Cannot open the control-surface mesh file T7304.FEM", fio::last_iomsg()});
  auto card = [&](const char* name, const std::vector<float>& v) {
    if (write_fem_card(unit, name, v) != 0)
      cs_detail::stop_with(lis, header, {"  Cannot write the control-surface mesh file T7304.FEM", fio::last_iomsg()});
  };
  const ModelPlacement& mp = setup_main_state.placement;
  auto node = [&](float n, float x, float y, float z) {
    panel_model::TRANSFORM_POINT_INV(x, y, z, mp.x0, mp.y0, mp.z0, mp.angle1, mp.angle2, mp.angle3, mp.order);
    card("GNODE", {n, n, 6, 123456});
    card("GCOORD", {n, x, y, z});
  };

  card("IDENT", {1, 7304, 0, 0});
  // Node numbers: wall nodes loop by loop, level by level, point by point, then the bottom
  // nodes ring by ring. wall_first(j) and bottom_first(j) are the numbers before loop j's.
  std::vector<int> wall_first(cs.nloop + 1, 0), bottom_first(cs.nloop + 1, 0);
  float n = 0;
  for (int j = 1; j <= cs.nloop; ++j) {
    wall_first[j] = static_cast<int>(n);
    for (int l = 1; l <= cs.cs_loop_nlev(j); ++l)
      for (int i = 1; i <= cs.wl_ptno(j); ++i) node(n += 1, cs.cs_wall_pts(1, i, l, j), cs.cs_wall_pts(2, i, l, j), cs.cs_level_z(l));
  }
  for (int j = 1; j <= cs.nloop; ++j) {
    bottom_first[j] = static_cast<int>(n);
    const float zb = cs.cs_level_z(cs.cs_loop_nlev(j));
    for (int m = 1; m <= cs.cs_loop_nbot(j) + 1; ++m)
      for (int i = 1; i <= cs.wl_ptno(j); ++i) node(n += 1, cs.cs_bottom_pts(1, i, m, j), cs.cs_bottom_pts(2, i, m, j), zb);
  }

  float e = 0;
  auto element = [&](int first, int ring, int i, int np) {
    // ring r and point i of a loop of np points per ring, first = the loop's first number
    const int inext = i == np ? 1 : i + 1;
    auto num = [&](int r, int p) { return static_cast<float>(first + (r - 1) * np + p); };
    e += 1;
    card("GELMNT1", {e, e, 24, 0, num(ring, inext), num(ring, i), num(ring + 1, i), num(ring + 1, inext)});
    card("BEUSLO", {1, 3, 0, 0, e, 1, 0, 1, 1, 0, 0, 0});
    card("GELREF1", {e, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  };
  for (int j = 1; j <= cs.nloop; ++j)
    for (int l = 1; l <= cs.cs_loop_nlev(j) - 1; ++l)
      for (int i = 1; i <= cs.wl_ptno(j) - cs.cs_loop_open(j); ++i) element(wall_first[j], l, i, cs.wl_ptno(j));
  for (int j = 1; j <= cs.nloop; ++j)
    for (int m = 1; m <= cs.cs_loop_nbot(j); ++m)
      for (int i = 1; i <= cs.wl_ptno(j) - cs.cs_loop_open(j); ++i) element(bottom_first[j], m, i, cs.wl_ptno(j));
  card("BNBCD", {1, 6, 4, 4, 4, 4, 4, 4});
  card("IEND", {0, 0, 0, 0});
  if (fio::CLOSE(unit) != 0)
    cs_detail::stop_with(lis, header, {"  Cannot close the control-surface mesh file T7304.FEM", fio::last_iomsg()});
}

}  // namespace kelvo::setup
