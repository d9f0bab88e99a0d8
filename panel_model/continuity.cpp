// Rows of the ring unknowns of the boundary-integral systems.
#include "panel_model/continuity.hpp"

#include "panel_model/detail.hpp"
#include "platform/stop.hpp"

namespace kelvo::panel_model {

namespace {

// Compares with exact zero: one coefficient, however small, makes the row count as filled.
bool row_is_empty(const FArray<float, 2>& a, int ntot, int d) {
  for (int c = 1; c <= ntot; ++c)
    if (a(d, c) != 0.0f) return false;
  return true;
}

[[noreturn]] void stop_singular(int lu, const char* which, int d, int ip, const FArray<float, 2>& xct) {
  (void)detail::list_line(lu, "ERROR: Error detected in 'sheet_continuity'");
  (void)detail::list_line(lu, std::string("Singular equation detected '") + which + "' ieqn = ", d);
  (void)detail::list_line(lu, "index of boundary number = ", ip);
  (void)WRITE_CONNECTIVITY_INFO(xct);
  STOP_PROGRAM(0);
}

}  // namespace

// The first loop writes the rows of outer, non-corner records. The second tests the row of every
// record, so rows of corners and inner edges must have been filled before the call.
void sheet_continuity(int lu, int ntot, int isym, const FArray<float, 2>& xct, const FArray<int, 1>& NP1,
                      FArray<float, 2>& amat, FArray<float, 2>& amata) {
  const auto& cn = connectivity;
  if (cn.n_boundary_panel < 1) return;
  for (int ip = 1; ip <= cn.n_boundary_panel; ++ip) {
    const PanconRecord& r = cn.pancon[ip - 1];
    if (r.i_kp != kHullSheet && r.i_kp != kFreeSurfaceSheet) {
      (void)detail::list_line(lu, "ERROR: Error detected in 'sheet_continuity'");
      (void)detail::list_line(lu, "The procedure can not yet handle this sheets.");
      STOP_PROGRAM(0);
    }
    if (r.corner || !r.outer) continue;
    const int d = r.ieqn, n = NP1(r.isheet);
    int step = 0;
    // Unknowns of a sheet are numbered with stride 1 in one direction and stride n in the other;
    // step leads from d to its neighbour across the edge.
    switch (r.iedge) {
      case 1: step = -1; break;
      case 2: step = n; break;
      case 3: step = 1; break;
      case 4: step = -n; break;
      default: continue;  // the connectivity check admits edges 1 to 4 only
    }
    // Sets a second difference along step. With n = 5, d = 23 and edge 4 the columns are 23, 18
    // and 13, and a zero right side makes the three values lie on a line. Other entries of the row
    // are kept.
    auto put = [&](FArray<float, 2>& a) {
      a(d, d) = 1.0f;
      a(d, d + step) = -2.0f;
      a(d, d + 2 * step) = 1.0f;
    };
    put(amat);
    if (isym > 0) put(amata);
  }
  for (int ip = 1; ip <= cn.n_boundary_panel; ++ip) {
    const int d = cn.pancon[ip - 1].ieqn;
    if (row_is_empty(amat, ntot, d)) stop_singular(lu, "amat", d, ip, xct);
    if (isym != 0 && row_is_empty(amata, ntot, d)) stop_singular(lu, "amata", d, ip, xct);
  }
}

// Replaces row d by the equation x(d) - x(j) = 0, so whatever was in that row of the matrix before
// the call is lost.
void SET_PARTNER_EQUATIONS(int ntot, int isym, FArray<float, 2>& amat, FArray<float, 2>& amata,
                           FArray<float, 2>& rhs, FArray<float, 2>& rhsa) {
  const auto& cn = connectivity;
  for (int ip = 1; ip <= cn.n_boundary_panel; ++ip) {
    const PanconRecord& r = cn.pancon[ip - 1];
    // Records without a partner, or flagged zero_y, keep their rows, as do pairs of a hull sheet
    // with a free-surface sheet.
    if (r.zero_y || r.j <= 0) continue;
    if (!((r.i_kp == kHullSheet && r.j_kp == kHullSheet) ||
          (r.i_kp == kFreeSurfaceSheet && r.j_kp == kFreeSurfaceSheet)))
      continue;
    const int d = r.ieqn;
    auto tie = [&](FArray<float, 2>& a, FArray<float, 2>& b) {
      // The whole row is cleared first, since any leftover coefficient would add a third unknown
      // to the equality.
      for (int c = 1; c <= ntot; ++c) a(d, c) = 0.0f;
      a(d, d) = 1.0f;
      a(d, r.j) = -1.0f;
      b(d, d) = 0.0f;
    };
    tie(amat, rhs);
    if (isym > 0) tie(amata, rhsa);
  }
}

}  // namespace kelvo::panel_model
