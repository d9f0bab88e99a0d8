// Slamming boxes and panels: the body panels inside a section's box and their geometry file.
#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "solver/slamming/slam_files.hpp"
#include "solver/slamming/slam_sections.hpp"

namespace kelvo::solver {

namespace {

constexpr int kGeoUnit = 960;

// Panels p count from 1; panel_index gives the column c that holds the centroid. GET_SLAMGEO runs
// this test once to count and once to fill, so both runs must give the same answer.
bool centroid_inside(const SlamPanelData& d, int p, const SlamBox& box) {
  const int c = (*d.panel_index)(p);
  const double x[3] = {(*d.centroids)(1, c), (*d.centroids)(2, c), (*d.centroids)(3, c)};
  return box_inside(x, box);
}

// Prints the extremes over the eight corners for each axis, not the stored bounds: x bounds 5 and
// 3 admit no centroid and are listed as xmin = 3, xmax = 5.
[[noreturn]] void refuse_empty_box(int listing, int isec, const SlamBox& box) {
  const BoxCorners c = box_corner_table(box);
  double lo[3], hi[3];
  for (int a = 0; a < 3; ++a) {
    lo[a] = hi[a] = c[a];
    for (int k = 1; k < 8; ++k) {
      lo[a] = std::min(lo[a], c[3 * k + a]);
      hi[a] = std::max(hi[a], c[3 * k + a]);
    }
  }
  const auto centre = box_centre(box);
  slam_line(listing, "ERROR: Error detected in GET_SLAMGEO");
  slam_line(listing, "No TORV panels in slamming box!");
  slam_line(listing, "Slamming box index = ", isec);
  slam_line(listing, "Center of box = ", centre[0], centre[1], centre[2]);
  slam_line(listing, "Box vertices:");
  const char* names[3][2] = {{"xmin = ", "xmax = "}, {"ymin = ", "ymax = "}, {"zmin = ", "zmax = "}};
  for (int a = 0; a < 3; ++a) {
    slam_line(listing, names[a][0], lo[a]);
    slam_line(listing, names[a][1], hi[a]);
  }
  STOP_PROGRAM(0);
}

// Column c serves area, normal and centroid, while column e serves the corner nodes, so the two
// indices must not be swapped. The values psi, cs, p_pulse0 and p_pulse1 that the pressure
// routines read are not set here.
void fill_panel(SlamPanel& r, int p, int nmot, const SlamPanelData& d) {
  const int c = (*d.panel_index)(p), e = (*d.element_index)(p);
  r.ipan = p;
  r.area = (*d.properties)(1, c);
  r.normal.resize(nmot);
  r.p_mode.resize(nmot);
  for (int k = 1; k <= nmot; ++k) r.normal(k) = (*d.normals)(k, c);
  for (int i = 0; i < 3; ++i) r.centroid[i] = (*d.centroids)(i + 1, c);
  for (int n = 0; n < 4; ++n) {
    const int node = (*d.corners)(n + 1, e);
    for (int i = 0; i < 3; ++i) r.corners[n][i] = (*d.nodes)(i + 1, node);
  }
  r.z_min = r.z_max = r.corners[0][2];
  for (int n = 1; n < 4; ++n) {
    r.z_min = std::min(r.z_min, r.corners[n][2]);
    r.z_max = std::max(r.z_max, r.corners[n][2]);
  }
  const int pairs[6][2] = {{0, 1}, {0, 2}, {1, 2}, {1, 3}, {2, 3}, {0, 3}};
  r.radius2 = 0;
  // Four sides and two diagonals: radius2 becomes the largest squared corner distance in the y-z
  // plane, x ignored. Corners (0,0), (3,0), (3,4), (0,4) give 25.
  for (const auto& pr : pairs) {
    const double dy = r.corners[pr[0]][1] - r.corners[pr[1]][1], dz = r.corners[pr[0]][2] - r.corners[pr[1]][2];
    r.radius2 = std::max(r.radius2, dy * dy + dz * dz);
  }
}

// The BYU geometry file of the list; a failed open or write stops the run.
void write_panel_file(int listing, int isec, const SlamPanelList& l) {
  // Section 7 gives slamming_panels007.geo. Even an eleven-character int needs only 31 bytes with
  // the terminator.
  char name[32];
  std::snprintf(name, sizeof name, "slamming_panels%03d.geo", isec);
  if (write_panels_byu(l, name, kGeoUnit) != 0) {
    slam_line(listing, "ERROR: Error detected in GET_SLAMGEO");
    slam_line(listing, fio::last_iomsg());
    STOP_PROGRAM(0);
  }
}

}  // namespace

// Counts first so that the list is sized once, then fills entries 1..count in rising panel order.
// An empty box stops the run before plist is touched.
void GET_SLAMGEO(int listing, int isec, SlamPanelList& plist, const SlamPanelData& d, const SlamSection& s) {
  const SlamBox box = s.box;
  int count = 0;
  for (int p = 1; p <= d.n_body; ++p)
    if (centroid_inside(d, p, box)) ++count;
  if (count == 0) refuse_empty_box(listing, isec, box);
  plist.nmot = d.nmot;
  plist.npan_box = count;
  plist.panels.resize(count);
  int k = 0;
  for (int p = 1; p <= d.n_body; ++p)
    if (centroid_inside(d, p, box)) fill_panel(plist.panels(++k), p, d.nmot, d);
  write_panel_file(listing, isec, plist);
}

}  // namespace kelvo::solver
