/*
 * Judges result files of deck-water and slamming runs, and evaluates a regular head wave to say
 * when and how high the sea stands at the deck edge. Each file check loads the records through
 * read_series, walks them in time order and returns false at the first broken rule, with the
 * reason in error. The out-parameters carry the measured values back for the caller to report or
 * test further. first_rise_above supplies the time that check_dry_until takes as its limit, while
 * check_dam_break_front takes its edge height from the wave directly. Times start at -1 for "not
 * yet", so the records need t >= 0.
 */
#include "examples/deck_check.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "examples/motion_check.hpp"

namespace kelvo::examples {

bool check_deck_water(const std::filesystem::path& file, int points, double rho_g, DeckWater& found,
                      std::string& error) {
  std::vector<std::vector<double>> rows;
  // A record is t followed by a pressure and depth pair per point, so point k has its pressure at
  // index 1 + 2k and its depth at 2 + 2k; two points need 5 columns.
  if (!read_series(file, 1 + 2 * points, rows, error)) return false;
  if (rows.empty()) {
    error = file.string() + ": no record";
    return false;
  }
  found = {};
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const auto& v = rows[r];
    const std::string at = file.string() + " t = " + std::to_string(v[0]);
    for (int k = 0; k < points; ++k) {
      const double p = v[static_cast<std::size_t>(1 + 2 * k)], h = v[static_cast<std::size_t>(2 + 2 * k)];
      const std::string point = " point " + std::to_string(k + 1);
      if (h < 0) {
        error = at + point + ": negative water depth " + std::to_string(h);
        return false;
      }
      if (r == 0 && h > 0) {
        error = at + point + ": water on deck at the start (depth " + std::to_string(h) + ")";
        return false;
      }
      // The 1 Pa term leaves room for rounding where h is 0 and the relative part vanishes. With
      // rho_g = 10000 and h = 0.5 the pressure may be off 5000 Pa by 51 Pa.
      if (std::fabs(p - rho_g * h) > 0.01 * rho_g * h + 1.0) {
        error = at + point + ": pressure " + std::to_string(p) + " Pa, not rho g h = " + std::to_string(rho_g * h);
        return false;
      }
      if (h > 0 && found.first_wet < 0) found.first_wet = v[0];
      found.largest_depth = std::max(found.largest_depth, h);
    }
  }
  return true;
}

bool check_slam_entry(const std::filesystem::path& file, SlamEntry& found, std::string& error) {
  std::vector<std::vector<double>> rows;
  if (!read_series(file, 4, rows, error)) return false;
  found = {};
  std::size_t peak_row = 0;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const double t = rows[r][0], h = rows[r][1], f = rows[r][3];
    if (h <= 0 && f != 0) {
      error = file.string() + " t = " + std::to_string(t) + ": force " + std::to_string(f) +
              " with the section out of the water (h = " + std::to_string(h) + ")";
      return false;
    }
    if (h > 0 && found.first_entry < 0) found.first_entry = t;
    // The strict comparison keeps the earliest of equal peaks, and peak_row must move with it
    // because the phase test below reads that row.
    if (std::fabs(f) > found.peak) found.peak = std::fabs(f), found.peak_time = t, peak_row = r;
  }
  // This also turns away a file with no records, so rows[peak_row] exists from here on.
  if (!(found.peak > 0)) {
    error = file.string() + ": no slamming force in any record";
    return false;
  }
  // the first immersion: from the first entry to the first record out of the water after it
  bool in_first = false;
  // The scan ends at the peak, so in_first stays true only if the section has not left the water
  // between its first entry and the peak. With h = -1, 0.2, -0.1, 0.3 and the peak in the last
  // record, it stops at the third with false.
  for (std::size_t r = 0; r <= peak_row; ++r) {
    if (rows[r][1] > 0) in_first = true;
    else if (in_first) {
      in_first = false;
      break;
    }
  }
  if (!in_first || rows[peak_row][2] >= 0) {
    error = file.string() + ": the largest force " + std::to_string(found.peak) + " at t = " +
            std::to_string(found.peak_time) + " is not in the entry phase of the first immersion (entry at t = " +
            std::to_string(found.first_entry) + ", vr = " + std::to_string(rows[peak_row][2]) + ")";
    return false;
  }
  return true;
}

double HeadWave::elevation(double x, double t) const {
  const double pi = std::acos(-1.0), omega = 2 * pi / period, k = omega * omega / g;
  // For beta = 180 deg cos(beta) is -1, hence the minus before k x: crests travel toward negative
  // x.
  return amplitude * std::cos(-k * x - omega * t + phase_deg * pi / 180);
}

double HeadWave::highest(double xa, double xb, double t) const {
  // the phase k x + omega t - eps runs over an interval as x runs over [xa, xb]: the crest value
  // where the interval holds a multiple of 2 pi, else the larger end value
  const double pi = std::acos(-1.0), omega = 2 * pi / period, k = omega * omega / g;
  const double a = k * xa + omega * t - phase_deg * pi / 180, b = k * xb + omega * t - phase_deg * pi / 180;
  // Differing floors mean a multiple of 2 pi in (a, b], and the fmod test adds a crest exactly at
  // a. This needs xa <= xb. For a = 6, b = 7 the floors are 0 and 1, giving the amplitude; for a =
  // 1, b = 3 both are 0 and the end values decide.
  if (std::floor(b / (2 * pi)) > std::floor(a / (2 * pi)) || std::fmod(a, 2 * pi) == 0) return amplitude;
  return std::max(elevation(xa, t), elevation(xb, t));
}

double first_rise_above(const HeadWave& wave, double xa, double xb, double level, double t_end) {
  const double dt = 1e-4;
  // Time is n * dt rather than a running sum, so rounding does not build up over many steps. A
  // negative t_end gives -1 at once.
  for (long n = 0; n * dt <= t_end; ++n)
    if (wave.highest(xa, xb, n * dt) > level) return n * dt;
  return -1;
}

bool check_dry_until(const std::filesystem::path& file, int points, double t_over, double& first_wet,
                     std::string& error) {
  std::vector<std::vector<double>> rows;
  if (!read_series(file, 1 + 2 * points, rows, error)) return false;
  // A deck that stays dry still returns true with -1 here; the caller has to decide whether water
  // should have come.
  first_wet = -1;
  for (const auto& v : rows) {
    for (int k = 0; k < points; ++k) {
      const double h = v[static_cast<std::size_t>(2 + 2 * k)];
      if (h <= 0) continue;
      // Water in a record exactly at t_over is accepted.
      if (v[0] < t_over) {
        error = file.string() + " t = " + std::to_string(v[0]) + " point " + std::to_string(k + 1) +
                ": water on deck (depth " + std::to_string(h) + " m) before the sea rises above the bulwark at t = " +
                std::to_string(t_over);
        return false;
      }
      if (first_wet < 0) first_wet = v[0];
    }
  }
  return true;
}

bool check_dam_break_front(const std::filesystem::path& file, int points, const HeadWave& wave, double edge_height,
                           double tolerance, DamBreakFront& found, std::string& error) {
  std::vector<std::vector<double>> rows;
  if (!read_series(file, 6, rows, error)) return false;
  const auto n = static_cast<std::size_t>(points);
  // Row r belongs to point r % n, which holds only for whole steps. Two steps are the least that
  // can show a dry point becoming wet.
  if (n == 0 || rows.size() < 2 * n || rows.size() % n != 0) {
    error = file.string() + ": " + std::to_string(rows.size()) + " records are not whole steps of " +
            std::to_string(points) + " points";
    return false;
  }
  found = {};
  const double t0 = rows[0][0];
  // The x of the first record stands for all points, so they must share one x.
  found.h0 = wave.elevation(rows[0][1], t0) - edge_height;
  if (!(found.h0 > 0)) {
    error = file.string() + ": the sea at the first record stands " + std::to_string(found.h0) +
            " m above the deck edge: no dam break";
    return false;
  }
  found.ritter = 2 * std::sqrt(wave.g * found.h0);
  // per point: its distance from the centre line and the first t with water
  std::vector<double> d, t;
  for (std::size_t k = 0; k < n; ++k) {
    if (rows[k][5] > 0) continue;  // wet from the start: a cell on the deck edge
    // Striding by n from the next step follows one point through time, and the break keeps its
    // first arrival. A point the water never reaches adds nothing to the fit.
    for (std::size_t r = k + n; r < rows.size(); r += n) {
      if (rows[r][5] > 0) {
        d.push_back(std::fabs(rows[k][2]));
        t.push_back(rows[r][0]);
        break;
      }
    }
  }
  found.points = static_cast<int>(d.size());
  if (d.size() < 3) {
    error = file.string() + ": the water reached " + std::to_string(d.size()) +
            " of the points that were dry at the start; the front needs three";
    return false;
  }
  double md = 0, mt = 0;
  for (std::size_t i = 0; i < d.size(); ++i) md += d[i], mt += t[i];
  md /= static_cast<double>(d.size()), mt /= static_cast<double>(d.size());
  double sdt = 0, sdd = 0;
  // Least squares of t on d has the slope sdt / sdd. Distances 3, 2, 1 m reached at 0.1, 0.2, 0.3
  // s give sdt = -0.2 and sdd = 2, so a speed of 10 m/s.
  for (std::size_t i = 0; i < d.size(); ++i) sdt += (d[i] - md) * (t[i] - mt), sdd += (d[i] - md) * (d[i] - md);
  // Equal distances make sdd 0, and a front moving outward or arriving everywhere at once makes
  // sdt >= 0; stopping here also protects the division below.
  if (!(sdd > 0) || !(sdt < 0)) {
    error = file.string() + ": the water does not advance from the deck edge toward the centre line";
    return false;
  }
  // The distance shrinks as time grows, so the minus makes the inward speed positive.
  found.speed = -sdd / sdt;
  if (std::fabs(found.speed - found.ritter) > tolerance * found.ritter) {
    error = file.string() + ": the water front crosses the deck at " + std::to_string(found.speed) +
            " m/s, not 2 sqrt(g h0) = " + std::to_string(found.ritter) + " m/s of the edge height h0 = " +
            std::to_string(found.h0) + " m (within " + std::to_string(100 * tolerance) + " %)";
    return false;
  }
  return true;
}

}  // namespace kelvo::examples
