#pragma once
// Checks of the deck-pressure file of a green-water run (FILEPRESS_GRN: a title line, then per
// output step t and, for every deck pressure point, its pressure in Pa and its water depth in m).
#include <filesystem>
#include <string>

namespace kelvo::examples {

struct DeckWater {
  double largest_depth = 0;  // m, over every point and step
  double first_wet = -1;     // t of the first step with water at any point; -1: never
};

// Reads the file of `points` points and checks that the depth is never negative, that the run
// starts with a dry deck (the first record holds no water), and that the pressure of every point
// is the hydrostatic pressure rho_g * depth of its water (within 1 % of it plus 1 Pa), as on the
// deck of a hull held still. False with a message in error at the first record that fails.
[[nodiscard]] bool check_deck_water(const std::filesystem::path& file, int points, double rho_g, DeckWater& found,
                                    std::string& error);

struct SlamEntry {
  double first_entry = -1;  // t of the first record with the section in the water (h > 0)
  double peak_time = -1;    // t of the largest |force|
  double peak = 0;          // the largest |force|
};

// Reads a section's force series of the slamming step (h_vr_3d_slam_forceNNN.res: t, the
// penetration h, the relative velocity vr, positive while h decreases, and the force) and checks
// that the force is 0 in every record with the section out of the water (h <= 0), that there is
// a force, and that its largest magnitude falls in the entry phase (vr < 0) of the section's
// first immersion. False with a message in error otherwise.
[[nodiscard]] bool check_slam_entry(const std::filesystem::path& file, SlamEntry& found, std::string& error);

// A regular head wave of the linear wave model on deep water: eta(x, t) = A cos(k x cos(beta) -
// omega t + eps) with beta = 180 deg, omega = 2 pi / period and k = omega^2 / g (SI units).
struct HeadWave {
  double amplitude = 0, period = 0, phase_deg = 0, g = 9.81;
  [[nodiscard]] double elevation(double x, double t) const;
  // The largest elevation over x in [xa, xb] at time t.
  [[nodiscard]] double highest(double xa, double xb, double t) const;
};

// The first time in [0, t_end] at which the sea over the deck's length [xa, xb] rises above
// `level` (m above the still waterline), found to 1e-4 s; -1 when it never does.
[[nodiscard]] double first_rise_above(const HeadWave& wave, double xa, double xb, double level, double t_end);

// Reads a deck-pressure file of `points` points (t, then pressure and depth of each point) and
// checks that every record before `t_over` holds no water at any point: the deck edge, raised by
// the bulwark, keeps the sea off the deck until the sea rises above its top at t_over. first_wet
// is the t of the first record with water (-1: never). False with a message in error otherwise.
[[nodiscard]] bool check_dry_until(const std::filesystem::path& file, int points, double t_over, double& first_wet,
                                   std::string& error);

struct DamBreakFront {
  double speed = 0;     // m/s, the front's speed across the deck fitted to the arrival times
  double ritter = 0;    // m/s, 2 sqrt(g h0) of the edge height h0
  double h0 = 0;        // m, the height of the sea above the deck edge at the first record
  int points = 0;       // the points of the fit
};

// Reads a deck-pressure file of `points` points written one record per point and step (t, x, y,
// z, pressure, depth) and checks the front of the water that the sea, standing h0 above the edge
// of a dry deck, sends across it: by the exact Riemann solution of a dam break on a dry bed
// (Ritter) the front advances at 2 sqrt(g h0). The points lie on a line across the deck at one x;
// the arrival time of the water at each point that is dry in the first record is fitted by least
// squares as a straight line of its distance |y| from the centre line, and the front's speed, the
// inverse of the slope, must lie within the fraction `tolerance` of 2 sqrt(g h0), with h0 the
// head wave's elevation at the points' x at the first record minus `edge_height` (deck edge plus
// bulwark above the still waterline). Needs at least three such points and h0 > 0. False with a
// message in error otherwise.
[[nodiscard]] bool check_dam_break_front(const std::filesystem::path& file, int points, const HeadWave& wave,
                                         double edge_height, double tolerance, DamBreakFront& found,
                                         std::string& error);

}  // namespace kelvo::examples
