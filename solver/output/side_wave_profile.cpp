// Side wave profiles.
#include "solver/output/side_wave_profile.hpp"

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "panel_model/panel_model.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "solver/core/arrays.hpp"
#include "solver/core/run_units.hpp"
#include "solver/core/messages.hpp"

namespace kelvo::solver {

namespace {

// Samples the free-surface elevation along one line y = yk and writes it as text. Flagged
// free-surface panels are gathered first, and their edges are cut with the line to find its x
// extent, which goes to the debug unit. Points are then taken from xmax down to xmin, and each
// gets its elevation from the nearest gathered centres. The end-of-run entry only ties the grid
// and the elevation arrays to the arguments. A record that can't be written ends the program.
struct FsPanel {
  int p = 0;
  float x = 0, y = 0;
};

[[noreturn]] void failed(int lis, std::string_view what) {
  list_line(lis, "ERROR: " + std::string(what));
  STOP_PROGRAM(1);
}

void write_or_stop(fio::Writer& w, int lis) {
  if (w.finish() != 0) failed(lis, "Not able to write a side wave profile.");
}

// The elevation at (x, y) from the n nearest centres: inverse-square weights, or the panel's
// own elevation when the point is on its centre.
float interpolate(const std::vector<FsPanel>& fs, const SideWaveProfileArgs& a, float x, float y, int n) {
  // Room for four centres, so n must not exceed 4.
  std::array<int, 4> chosen{};
  std::array<float, 4> d2{};
  int got = 0;
  for (; got < n && got < static_cast<int>(fs.size()); ++got) {
    int best = -1;
    float bd = 0;
    for (int q = 0; q < static_cast<int>(fs.size()); ++q) {
      bool taken = false;
      for (int c = 0; c < got; ++c) taken = taken || chosen[c] == q;
      if (taken) continue;
      const float dx = fs[q].x - x, dy = fs[q].y - y, d = dx * dx + dy * dy;
      // The strict comparison keeps the earlier panel on a tie, and centres come out in rising
      // distance.
      if (best < 0 || d < bd) {
        best = q;
        bd = d;
      }
    }
    chosen[got] = best;
    d2[got] = bd;
  }
  float sw = 0, se = 0;
  for (int c = 0; c < got; ++c) {
    const int p = fs[chosen[c]].p;
    const float e = a.elev_a(p) + a.elev_b(p);
    // Must precede the division below. Otherwise, squared distances 1 and 4 with elevations 1 and
    // 2 give 1.5 / 1.25 = 1.2.
    if (d2[c] == 0.0f) return e;
    const float w = 1.0f / d2[c];
    sw += w;
    se += w * e;
  }
  return got > 0 ? se / sw : 0.0f;
}

}  // namespace

void side_wave_profile(const SideWaveProfileArgs& a, float ydis, float SPACING, int unit) {
  const float L = std::fabs(a.xs - a.xb), yk = ydis * L;
  std::vector<FsPanel> fs;
  float xmax = 0, xmin = 0;
  int p0 = 0;
  for (int s = 1; s <= a.nsheet; ++s) {
    const int n = a.sheet_npan(s);
    if (a.sheet_type(s) == panel_model::kFreeSurfaceSheet) {
      for (int p = p0 + 1; p <= p0 + n; ++p) {
        if (a.flag(p) == 0) continue;
        fs.push_back({p, a.centre(1, p), a.centre(2, p)});
        for (int e = 1; e <= 4; ++e) {
          // Corner 4 wraps round to corner 1, which closes the panel outline.
          const int f = e % 4 + 1;
          const float xa = a.corners(e, p), ya = a.corners(4 + e, p);
          const float xe = a.corners(f, p), ye = a.corners(4 + f, p);
          if ((ya - yk) * (ye - yk) > 0.0f || ya == ye) continue;  // both ends on one side, or along the line
          // An edge from (0, 1) to (2, 3) cut at yk = 2 gives x = 1; the test above rules out a
          // zero divisor.
          const float x = xa - (ya - yk) * (xa - xe) / (ya - ye);
          xmax = std::max(xmax, x);
          xmin = std::min(xmin, x);
        }
      }
    }
    // Panel numbers run on through all sheets, so sheets of other types must be counted too.
    p0 += n;
  }
  {
    fio::Writer w(a.debug_unit, "*");
    w << "At a distance from the centre line" << yk;
    write_or_stop(w, a.lis);
  }
  {
    fio::Writer w(a.debug_unit, "*");
    w << "the mesh extends from" << xmin << " to" << xmax;
    write_or_stop(w, a.lis);
  }
  // If no edge meets the line, both ends are still 0, so n is 0 and no profile record is written.
  const int n = static_cast<int>((xmax - xmin) / SPACING);
  if (n < 1) return;
  for (int j = 1; j <= n; ++j) {
    const float x = j == n ? xmin : xmax - static_cast<float>(j - 1) * SPACING;
    const float e = interpolate(fs, a, x, yk, j == 1 || j == n ? 2 : 4);
    fio::Writer w(unit, "*");
    w << x / (a.xb - a.xs) << e;
    write_or_stop(w, a.lis);
  }
}

void side_wave_profile_end_of_run(int unit, float y_dis, float SPACING) {
  const panel_model::Grid& g = panel_model::grid;
  const SolverArraysModule& m = arrays;
  // Reference members can only be bound at initialisation; the plain values follow below.
  SideWaveProfileArgs a{.sheet_type = g.KP, .sheet_npan = g.NP, .flag = g.indom, .centre = g.xct,
                        .corners = g.panel_corners, .elev_a = m.side_prof_a, .elev_b = m.side_prof_b};
  a.nsheet = g.npatch;
  a.xs = g.waterline_xmin;
  a.xb = g.waterline_xmax;
  a.lis = LISTING_UNIT;
  a.debug_unit = DEBUG_UNIT;
  side_wave_profile(a, y_dis, SPACING, unit);
}

}  // namespace kelvo::solver
