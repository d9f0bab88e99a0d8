#pragma once
// Slamming snapshots: a section's two-dimensional state brought to its current penetration, the
// penetration update of a section, the values derived from its box, and the interpolation of
// snapshot values onto one body panel.
#include <array>
#include <utility>

#include "solver/slamming/slam_sections.hpp"

namespace kelvo::solver {

// Brings snap to the table penetration h (hg stored with it): every point value interpolated
// linearly in h on the table interval of h (extrapolated at both ends). The point arrays are
// allocated on the first call. Basic layout: cs and psi are 0 for h <= 0. Pulse layout: the
// geometry is the section's one row, cs and psi are 0, p_pulse0 and p_pulse1 are left to PRS_PULS.
void ALLOCATE_SNAPSHOT(double h, double hg, bool pulse, const SlamSection& s, SlamSnapshot& snap);
// Releases the point arrays; np = 0.
void DEALLOCATE_SNAPSHOT(SlamSnapshot& snap, bool pulse);

struct Penetration {
  double h_now = 0;   // table penetration
  double hg_now = 0;  // geometric penetration: zeta - z of the moved reference point
};
// The penetration of section s for the current stage. The reference point (box x centre, box y
// centre, z_bottom) moves with the body; a = zeta - its earth z. For a > 0 the table penetration
// advances from h_last along the table (h -> zeta_tab, then back) by a - hg_last, and stays
// within dh_min .. dh_max of a (dh_min wins when the bounds cross); otherwise h_now = a.
[[nodiscard]] Penetration section_penetration(const SlamSection& s, double h_last, double hg_last, double zeta,
                                              const SlamBody& body);

[[nodiscard]] inline std::array<double, 3> section_centre(const SlamSection& s) { return box_centre(s.box); }
[[nodiscard]] inline SlamBox section_box(const SlamSection& s) { return s.box; }
[[nodiscard]] inline double section_length(const SlamSection& s) { return box_length(s.box); }
[[nodiscard]] inline double section_z_bottom(const SlamSection& s) { return s.z_bottom; }
[[nodiscard]] inline double section_h_max(const SlamSection& s) { return s.z_top - s.z_bottom; }
// Smallest and largest y over the whole table; an empty table gives the largest double and its
// negative.
[[nodiscard]] double section_y_min(const SlamSection& s);
[[nodiscard]] double section_y_max(const SlamSection& s);
[[nodiscard]] inline std::array<double, 3> snapshot_centre(const SlamSnapshot& p) {
  return {p.centre[0], p.centre[1], p.centre[2]};
}
[[nodiscard]] inline double snapshot_length(const SlamSnapshot& p) { return p.strip_length; }
[[nodiscard]] inline double snapshot_z_bottom(const SlamSnapshot& p) { return p.z_bottom; }
[[nodiscard]] inline double snapshot_b(const SlamSnapshot& p) { return p.b; }
[[nodiscard]] double snapshot_y_min(const SlamSnapshot& p);
[[nodiscard]] double snapshot_y_max(const SlamSnapshot& p);

// Snapshot values at one panel point (x, y, z), body frame. The point is taken to the section
// plane (z_e = z + (x_centre - x) slope), the nearest contour point k found, and the values are
// the w-weighted means over a window of contour points around k (0 for an empty window or a
// zero weight sum). The level argument takes no part in the result.
struct PanelWindow {
  double x = 0, y = 0, z = 0;
  double level = 0;
  double slope = 0;
  double z_min = 0, z_max = 0, radius2 = 0;  // the panel's window data
};
// cs and psi; window: the points from k on either side while they lie within z_min .. z_max and
// within radius2 of the point, with the first failing point on each side included.
[[nodiscard]] std::pair<double, double> snapshot_pressure_at(const PanelWindow& p, const SlamSnapshot& snap);
// p_pulse0 and p_pulse1; window: the points from k on either side within radius2 (exclusive).
[[nodiscard]] std::pair<double, double> snapshot_pulse_at(const PanelWindow& p, const SlamSnapshot& snap);
// cs and psi over the radius window.
[[nodiscard]] std::pair<double, double> snapshot_coeffs_near(const PanelWindow& p, const SlamSnapshot& snap);
// The snapshot values of every listed panel: a panel whose centroid lies below the section's
// free surface (z < snapshot level + h_now, strictly) takes cs and psi (basic option) or the two
// pulse values (pulse option) at its centroid, with slope 0; every other panel takes zeros.
void carry_snapshot_to_panels(SlamPanelList& plist, const SlamSnapshot& snap, double h_now, bool pulse);
// sum a(i) w(i) / sum w(i), n from w; 0 when the weights sum to zero.
[[nodiscard]] double weighted_mean(const FArray<double, 1>& w, const FArray<double, 1>& a);

}  // namespace kelvo::solver
