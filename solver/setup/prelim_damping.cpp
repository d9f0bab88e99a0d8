// PRELIM_DAMPING: the damping coefficient of the free-surface beach at every coefficient.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "panel_model/panel_model.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "solver/core/arrays.hpp"
#include "solver/setup/steady_flow.hpp"
#include "solver/setup/steady_flow_detail.hpp"

namespace kelvo::solver {

namespace {

namespace pm = panel_model;

using panel_model::kFreeSurfaceSheet;
// Largest finite float, used as the start value of the min and max searches so that the first
// free-surface point replaces it whatever its coordinates.
constexpr float kHuge = 3.4028235e38f;

[[noreturn]] void damping_error(int lis, const std::vector<std::string>& lines) {
  steady_line(lis, "ERROR: Detected in PRELIM_DAMPING:");
  for (const auto& l : lines) steady_line(lis, l);
  STOP_PROGRAM(0);
}

// Every type-3 sheet with a positive patch flag: a warning when its DAMP_FS value is exactly 0,
// otherwise counted; then the count.
void damping_report(int lis, int nsheet, const FArray<float, 1>& DAMP_FS) {
  const auto& g = pm::grid;
  int counted = 0;
  for (int s = 1; s <= nsheet; ++s) {
    const int k = g.MP(s);
    // DAMP_FS is indexed by the patch flag, so a flag of 0 or less has to be skipped before the
    // lookup on the next line.
    if (g.KP(s) != kFreeSurfaceSheet || k <= 0) continue;
    if (DAMP_FS(k) == 0.0f) {
      (void)fio::Writer(lis, "*").finish();
      steady_line(lis, "WARNING: Detected in Prelim:    ");
      fio::Writer w(lis, "(A,I3)");
      w << "          No free surface damping has been given on a free surface patch with an index of " << k;
      (void)w.finish();
    } else {
      ++counted;
    }
  }
  if (counted > 0) steady_line(lis, "The number of free surface patches with ", "non-zero damping is: ", counted);
}

// (L - d)^2 / L^3 when d < L, else -1 (no contribution).
float beach_term(float L, float d) { return d < L ? (L - d) * (L - d) / (L * L * L) : -1.0f; }

}  // namespace

void PRELIM_DAMPING(int lis, int isym, int nsheet, float& xwl_max, float& xwl_min, std::string_view grid_type,
                    float BEACH_WIDTH, const FArray<float, 1>& DAMP_FS) {
  const auto& g = pm::grid;
  auto& fs_damp = arrays.fs_damp;
  damping_report(lis, nsheet, DAMP_FS);

  // grid extent of the free-surface sheets
  float xmin_fs = kHuge, ymin_fs = kHuge, xmax_fs = -kHuge, ymax_fs = -kHuge;
  // Decides further down whether the beach lengths must be valid; a model whose free-surface
  // sheets all bring their own value never divides by them.
  bool needs_beach = false;  // a free-surface sheet without a user value of its own
  int offset = 0;
  for (int s = 1; s <= nsheet; ++s) {
    if (g.KP(s) == kFreeSurfaceSheet) {
      const int k = g.MP(s);
      // A patch flag of 0 or less, or a DAMP_FS value that is zero or negative, sends the sheet to
      // the beach formula. The coefficient loop repeats this test as user_value, and the two must
      // stay in step, or a beach could be evaluated with unchecked lengths.
      if (!(k > 0 && DAMP_FS(k) > 0.0f)) needs_beach = true;
      for (int p = offset + 1; p <= offset + g.NP(s); ++p) {
        xmin_fs = std::min(xmin_fs, g.xct(1, p));
        xmax_fs = std::max(xmax_fs, g.xct(1, p));
        ymin_fs = std::min(ymin_fs, g.xct(2, p));
        ymax_fs = std::max(ymax_fs, g.xct(2, p));
      }
    }
    // Points are numbered through all sheets in order, so the offset advances for hull sheets too.
    offset += g.NP(s);
  }

  // beach zone
  const float x_mid = (xwl_max + xwl_min) / 2.0f;
  // Limits this large mean that no waterline was found. The reset goes back to the caller through
  // the references. x_mid is already computed at this point: limits of -1e30 and 1e30 cancel there
  // to 0.
  if (std::abs(xwl_max) > 1e14f || std::abs(xwl_min) > 1e14f) {
    xwl_max = 0.0f;
    xwl_min = 0.0f;
  }
  // The shorter of the two gaps between waterline and free-surface edge sets the length for both
  // ends. With the free surface from -10 to 12, the waterline from -1 to 1 and BEACH_WIDTH 0.5,
  // this is min(11, 9) * 0.5 = 4.5, and R0 becomes 12 - 0 - 4.5 = 7.5.
  const float beach_len = std::min(xmax_fs - xwl_max, xwl_min - xmin_fs) * BEACH_WIDTH;
  const float R0 = xmax_fs - x_mid - beach_len;
  float beach_len_y = 0.0f, a = 0.0f;
  // Only the first character selects the grid type; an empty string becomes a blank and ends in
  // the unknown-type stop.
  const char type = grid_type.empty() ? ' ' : grid_type.front();
  if (type == 'r') {
    beach_len_y = ymax_fs * BEACH_WIDTH;
    steady_trace(lis, "Rectangular type of grid");
  } else if (type == 'o') {
    steady_trace(lis, "Circular type of grid");
  } else if (type == 'c') {
    steady_trace(lis, "Channel type of grid");
  } else {
    steady_trace(lis, "Unknonw type of grid");
    // Does not return, so the coefficient loop can rely on the type being 'r', 'o' or 'c'.
    damping_error(lis, {"Unknown type of grid '" + std::string(grid_type) + "' in the panel-model file header",
                        "expected 'r' (rectangular), 'o' (circular) or 'c' (channel)"});
  }

  // a beach of no length would divide by zero
  if (needs_beach) {
    // Written as a negated comparison so that a NaN is refused as well; the same holds for the two
    // length checks below.
    if (!(BEACH_WIDTH > 0.0f)) {
      steady_line(lis, "ERROR: Detected in PRELIM_DAMPING:");
      steady_line(lis, "BEACH_WIDTH should be larger than zero: BEACH_WIDTH = ", BEACH_WIDTH);
      STOP_PROGRAM(0);
    }
    if (!(beach_len > 0.0f)) {
      steady_line(lis, "ERROR: Detected in PRELIM_DAMPING:");
      steady_line(lis, "The free surface does not reach beyond the waterline: beach length = ", beach_len);
      steady_line(lis, "free surface x from ", xmin_fs, " to ", xmax_fs);
      steady_line(lis, "waterline x from ", xwl_min, " to ", xwl_max);
      STOP_PROGRAM(0);
    }
    if (type == 'r' && !(beach_len_y > 0.0f)) {
      steady_line(lis, "ERROR: Detected in PRELIM_DAMPING:");
      steady_line(lis, "The free surface does not reach beyond y = 0: beach width along y = ", beach_len_y);
      STOP_PROGRAM(0);
    }
    // Amplitude factor of the beach. A rectangular grid takes it from the y length and uses it for
    // both directions; without any beach sheet it stays 0.
    a = std::sqrt(type == 'r' ? beach_len_y : beach_len);
  }

  // coefficients
  const float L = beach_len, Ly = beach_len_y;
  offset = 0;
  for (int s = 1; s <= nsheet; ++s) {
    const int n = g.NP(s);
    if (g.KP(s) != kFreeSurfaceSheet) {
      for (int p = offset + 1; p <= offset + n; ++p) fs_damp(p) = 0.0f;
      offset += n;
      continue;
    }
    const int k = g.MP(s);
    const bool user_value = k > 0 && DAMP_FS(k) > 0.0f;
    for (int p = offset + 1; p <= offset + n; ++p) {
      const float x = g.xct(1, p), y = g.xct(2, p);
      if (user_value) {
        fs_damp(p) = DAMP_FS(k);
        continue;
      }
      if (type == 'o') {
        const float r = std::sqrt(y * y + (x - x_mid) * (x - x_mid));
        // Zero up to radius R0, then quadratic growth outwards. With L = 4.5 and R0 = 7.5, a point
        // at r = 12 gets 3 * sqrt(4.5) * 4.5^2 / 4.5^3, about 1.41.
        fs_damp(p) = r > R0 ? 3.0f * a * (r - R0) * (r - R0) / (L * L * L) : 0.0f;
        continue;
      }
      float bx = beach_term(L, std::abs(xmax_fs - x));
      // The negative result marks a point outside the beach at xmax_fs, and only then is the
      // opposite end tried. A point exactly L from an edge counts as outside.
      if (bx < 0.0f) bx = beach_term(L, std::abs(xmin_fs - x));
      if (bx < 0.0f) bx = 0.0f;
      if (type == 'c') {
        fs_damp(p) = std::abs(bx) * 3.0f * a;
        continue;
      }
      float by = beach_term(Ly, std::abs(ymax_fs - y));
      // With isym other than 0 the ymin_fs edge gets no beach, since on a half model that side
      // faces the symmetry plane.
      if (by < 0.0f && isym == 0) by = beach_term(Ly, std::abs(ymin_fs - y));
      if (by < 0.0f) by = 0.0f;
      // The root of the squares joins the x and y beaches smoothly in the corners; where one of
      // them is 0 the other is left unchanged.
      fs_damp(p) = std::sqrt(bx * bx + by * by) * 3.0f * a;
    }
    offset += n;
  }
}

}  // namespace kelvo::solver
