// Slamming pressures on the box panels and the nearest sheet nodes of the sections.
#include "solver/slamming/slam_pressure.hpp"

#include <algorithm>

#include "panel_model/modes.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"

namespace kelvo::solver {

// Nodes are numbered through all sheets in turn. A point with y < 0 is compared with the mirror
// images of the nodes, and image m is returned as S + m: with S = 10, node 3 becomes 13. A point
// at y = 0 uses the nodes themselves.
void NEAREST_SHEET_NODES(int n, const FArray<float, 1>& x, const FArray<float, 1>& y, const FArray<float, 1>& z,
                         FArray<int, 1>& index, const SheetTables& sh) {
  int S = 0;
  for (int s = 1; s <= sh.nsheets; ++s) S += ((*sh.c1)(s) - 1) * ((*sh.c2)(s) - 1);
  const FArray<float, 2>& nodes = *sh.nodes;
  for (int i = 1; i <= n; ++i) {
    const float px = x(i), py = y(i), pz = z(i);
    const bool port = py < 0.0f;
    // A squared distance, so the search reaches 1000 length units. With no node closer, index(i)
    // keeps the value the caller put there.
    float dmin = 1.0e6f;
    int first = 0;  // nodes of the sheets before this one
    for (int s = 1; s <= sh.nsheets; ++s) {
      const int c1 = (*sh.c1)(s), c2 = (*sh.c2)(s);
      const int count = (c1 - 1) * (c2 - 1);
      const bool usable = c1 >= 2 && c2 >= 2 && !((*sh.kind)(s) == 2 && (*sh.wet)(s) == 1);
      if (usable) {
        for (int m = first + 1; m <= first + count; ++m) {
          const float dx = px - nodes(1, m), dz = pz - nodes(3, m);
          const float dy = port ? py + nodes(2, m) : py - nodes(2, m);
          const float d = dx * dx + dy * dy + dz * dz;
          if (d < dmin) {
            dmin = d;
            index(i) = port ? S + m : m;
          }
        }
      }
      // Skipped sheets advance the offset too, otherwise the numbers of later sheets would shift.
      first += std::max(count, 0);
    }
  }
}

// An entry of zero or less means no node was found; the first such section stops the run.
void refuse_sections_without_sheet_node(int listing, const FArray<int, 1>& isec_near, int REL_V_MODEL) {
  if (REL_V_MODEL != 1) return;
  for (int i = 1; i <= static_cast<int>(isec_near.extent(1)); ++i) {
    if (isec_near(i) > 0) continue;
    slam_line(listing, "ERROR: Error detected in GET_SLAMMING");
    slam_line(listing, "No free-surface or dry sheet node within 1000 length units of slamming section ", i);
    slam_line(listing, "REL_V_MODEL = 1 needs one for the correction of the surface position.");
    STOP_PROGRAM(0);
  }
}

// Returns h to the power i - 1: i = 4, h = 2 gives 8, and i of 1 or less gives 1.
double gamma_r8(int i, double h) {
  double g = 1;
  for (int k = 2; k <= i; ++k) g *= h;
  return g;
}

namespace {
// Vertical component of mode k's shape at the panel centroid.
double mode_z(int k, const SlamPanel& r) {
  const float q[3] = {static_cast<float>(r.centroid[0]), static_cast<float>(r.centroid[1]),
                      static_cast<float>(r.centroid[2])};
  return panel_model::GET_MODE_VECTOR(k, q)[2];
}

// Results go to the body panel number ipan, not the position in the box list, and entries of other
// panels stay untouched. p_mode must be filled before the call.
void assign(const SlamPanel& r, int nmot, FArray<float, 1>& p_slam, FArray<float, 2>& a_slam, double p) {
  p_slam(r.ipan) = static_cast<float>(p);
  for (int k = 1; k <= nmot; ++k) a_slam(k, r.ipan) = static_cast<float>(r.p_mode(k));
}
}  // namespace

// Splits the pressure in two: p_cs holds the part known now, p_mode the factor for each mode
// acceleration. The acc_lin share is therefore left out of p_cs and enters only the limit and the
// sign test.
void SLAM_PANEL_PRESSURE(SlamPanelList& plist, const Vec3& acc_rest, const Vec3& acc_lin, const Vec3& vel,
                         FArray<float, 1>& p_slam, FArray<float, 2>& a_slam, float PRS_SLAM_MAX) {
  const double az = acc_lin[2] + acc_rest[2], vr = vel[2], pmax = PRS_SLAM_MAX;
  for (int k = 1; k <= plist.npan_box; ++k) {
    SlamPanel& r = plist.panels(k);
    double o = 0.5 * vr * vr * std::max(r.cs, 0.0);
    const double t = o - r.psi * az;
    // Limits the total, not o alone. With vr = -4, cs = 10, psi = 2 and az = 5, o = 80 and t = 70;
    // a limit of 50 makes o = 60, so that o - psi * az is 50.
    if (t > pmax) o = r.psi * az + pmax;
    r.p_cs = -r.psi * acc_rest[2];
    // The velocity term counts only while the point moves down and the total t is not negative;
    // otherwise just the acc_rest part remains.
    if (vr < 0 && t >= 0) r.p_cs += o;
    for (int j = 1; j <= plist.nmot; ++j) r.p_mode(j) = -mode_z(j, r) * r.psi;
    assign(r, plist.nmot, p_slam, a_slam, r.p_cs);
  }
}

// Uses the stored pulse values without a limit or velocity test. Here p_mode takes the sign of
// p_pulse1 directly, while the psi form above negates.
void SLAM_PANEL_PRESSURE_PULSE(SlamPanelList& plist, FArray<float, 1>& p_slam, FArray<float, 2>& a_slam) {
  for (int k = 1; k <= plist.npan_box; ++k) {
    SlamPanel& r = plist.panels(k);
    for (int j = 1; j <= plist.nmot; ++j) r.p_mode(j) = mode_z(j, r) * r.p_pulse1;
    assign(r, plist.nmot, p_slam, a_slam, r.p_pulse0);
  }
}

}  // namespace kelvo::solver
