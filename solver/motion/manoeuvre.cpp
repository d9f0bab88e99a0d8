// Manoeuvring stations and the hull derivatives of slender-body theory.
#include "solver/motion/manoeuvre.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "panel_model/panel_model.hpp"
#include "solver/core/arrays.hpp"
#include "solver/regulators/autopilot_detail.hpp"
#include "solver/core/force_context.hpp"
#include "solver/core/run_units.hpp"

namespace kelvo::solver {

// manoeuvre_quantity_main_call fills the result and bind_manoeuvre hands it to the force step, so
// the first must run before the second. Until then the coefficients are 0.
ManoeuvreModule manoeuvre;

namespace {

using pilot_detail::trace;

constexpr std::string_view kError = "ERROR: Error detected in manoeuvre_quantity";

// Writes one record on the debug unit. The values go out in argument order, so their number and
// types must match the edit descriptors of the format.
void formatted(int lis, std::string_view format, auto&&... v) {
  fio::Writer w(pilot_detail::kDebugUnit, format);
  (w << ... << v);
  if (w.finish() != 0) pilot_detail::debug_write_failed(lis);
}

std::string value_text(float v) { return fio::fstr("(1P,E13.5)", v); }

// One straight piece of a hull section, as two (y, z) ends in the station plane.
struct Segment {
  float y1 = 0, z1 = 0, y2 = 0, z2 = 0;
  // The same piece of the section (either direction, to rounding) and not a point.
  [[nodiscard]] bool same_piece(const Segment& o) const {
    // The tolerance is absolute, in the length unit of the panel model. The segment (0, -1) to (2,
    // -3) matches (2, -3) to (0, -1). Points never match, so they stay in the list, where they add
    // no area or length.
    auto eq = [](float a, float b) { return std::fabs(a - b) <= 1.0e-6f; };
    const bool point = eq(y1, y2) && eq(z1, z2);
    return !point && ((eq(y1, o.y1) && eq(z1, o.z1) && eq(y2, o.y2) && eq(z2, o.z2)) ||
                      (eq(y1, o.y2) && eq(z1, o.z2) && eq(y2, o.y1) && eq(z2, o.z1)));
  }
};

// The segments of the hull section in the plane x = xi, one per cut panel.
std::vector<Segment> section_cut(int lis, const ManoeuvreHull& h, int station, float xi) {
  std::vector<Segment> seg;
  const auto& cr = *h.corners;
  for (int j = 1; j <= h.nslot; ++j) {
    // Slots with a zero flag are skipped, and so are panels whose collocation point lies at z = 0,
    // which would otherwise add pieces along that level to the girth.
    if ((*h.panel_flag)(j) == 0 || std::fabs((*h.xct)(3, j)) < 1.0e-5f) continue;
    const float xmax = std::max({cr(1, j), cr(2, j), cr(3, j), cr(4, j)});
    const float xmin = std::min({cr(1, j), cr(2, j), cr(3, j), cr(4, j)});
    // The range is closed, so a panel that touches the plane with an edge or a corner is still
    // examined. The last station, which lies at the stern end itself, depends on this.
    if (!(xmin <= xi && xi <= xmax)) continue;
    if (static_cast<int>(seg.size()) == kMaxStationSegments)
      pilot_detail::stop_with(lis, {kError, "Station " + std::to_string(station) + " at x =" + value_text(xi) +
                                                " cuts more than " + std::to_string(kMaxStationSegments) +
                                                " hull panels (NSTATION_MAN, panel model)"});
    Segment s;
    // Counts the section ends found so far on this panel, and the walk round the edges 1-2, 2-3,
    // 3-4, 4-1 stops at two.
    int ends = 0;
    for (int e = 1; e <= 4 && ends < 2; ++e) {
      const int a = e, b = e % 4 + 1;
      const float xa = cr(a, j), xb = cr(b, j), ya = cr(4 + a, j), yb = cr(4 + b, j), za = cr(8 + a, j), zb = cr(8 + b, j);
      // Both corners strictly on the same side means no crossing. A zero product means a corner on
      // the plane, which counts as one.
      if ((xa - xi) * (xb - xi) > 0.0f) continue;
      // An edge lying in the plane is itself the piece of the section and replaces an end found
      // earlier. Taking it here also keeps the near-zero xb - xa out of the division below. An
      // edge shrunk to a point, as on a triangular panel, is passed over.
      if (std::fabs(xb - xa) < 1.0e-7f) {
        const float d2 = (xb - xa) * (xb - xa) + (yb - ya) * (yb - ya) + (zb - za) * (zb - za);
        if (d2 < 1.0e-7f) continue;
        s = {ya, za, yb, zb};
        ends = 2;
        break;
      }
      // Linear interpolation along the edge: with xa = 2, xb = 4 and xi = 3, t is 0.5, and y from
      // 1 to 3 gives 2.
      const float t = (xi - xa) / (xb - xa);
      const float y = ya + t * (yb - ya), z = za + t * (zb - za);
      // The first crossing sets both ends, so a panel met at one place leaves a point and not a
      // segment running to the origin.
      if (ends == 0) {
        s = {y, z, y, z};
      } else {
        s.y2 = y, s.z2 = z;
      }
      ++ends;
    }
    // An edge in the plane shared by two panels is one piece of the section, not two.
    if (std::none_of(seg.begin(), seg.end(), [&](const Segment& o) { return s.same_piece(o); })) seg.push_back(s);
  }
  return seg;
}

// (b - a) / b, with the sign of b - a when b is 0.
float relative_change(float a, float b) {
  if (b != 0.0f) return (b - a) / b;
  // A step to an empty section counts as an unbounded change, so it passes or fails the thresholds
  // by its sign alone. From 4 to 5 the result is 0.2, and from 2 to 0 it is the most negative
  // float.
  const float big = std::numeric_limits<float>::max();
  return b - a > 0.0f ? big : (b - a < 0.0f ? -big : 0.0f);
}

}  // namespace

// Works from bow to stern in four passes: cut and measure the sections, find where the hull stops
// growing and starts shrinking, form sectional added masses with the boundary layer included, then
// damp their decrease and integrate. The station arrays must hold at least N values.
void manoeuvre_quantity(int lis, const ManoeuvreHull& hull, int N, float VISCOSITY, float SPEEDX,
                        const ManoeuvreStations& st, ManoeuvreResult& r) {
  if (N < 2)
    pilot_detail::stop_with(lis, {kError, "NSTATION_MAN must be at least 2: NSTATION_MAN = " + std::to_string(N)});
  // Written as a negated comparison so that a NaN is refused as well. Speed and viscosity both
  // enter the Reynolds number, where a zero would spoil the whole chain.
  if (!(SPEEDX > 0.0f))
    pilot_detail::stop_with(lis, {kError, "The manoeuvring derivatives need a forward speed: SPEEDX =" + value_text(SPEEDX)});
  if (!(VISCOSITY > 0.0f))
    pilot_detail::stop_with(lis, {kError, "VISCOSITY must be positive: VISCOSITY =" + value_text(VISCOSITY)});
  auto& area = *st.area;
  auto& breadth = *st.breadth;
  auto& draft = *st.draft;
  auto& girth = *st.girth;
  const float xbow = hull.xbow, xstern = hull.xstern;
  // The bow must have the larger x. With xbow = 50, xstern = -50 and N = 20, dx is 5, station 1
  // lies at 45 and station 20 at -50.
  const float dx = (xbow - xstern) / static_cast<float>(N);
  r.dx = dx;
  trace(lis, "dx", dx);

  float x = xbow, gmax = 0, dmax = 0;
  for (int i = 1; i <= N; ++i) {
    // The last plane is the stern end itself, not a rounding error beyond it.
    x = i == N ? xstern : x - dx;
    const std::vector<Segment> seg = section_cut(lis, hull, i, x);
    trace(lis, " station", i, " number of segments", static_cast<int>(seg.size()));
    for (const Segment& s : seg) trace(lis, "y1", s.y1, " z1", s.z1, " y2", s.y2, " z2", s.z2);
    if (seg.empty())
      pilot_detail::stop_with(lis, {kError, "Station " + std::to_string(i) + " at x =" + value_text(x) +
                                                " cuts no hull panel (NSTATION_MAN, panel model)"});
    // w collects twice the area between the segments and the plane y = 0, and s their length. For
    // a half body w is already the area of both sides. A box with half breadth 5 and draft 4 gives
    // w = 10 * 4 = 40 from its side, nothing from its flat bottom, and a girth of 2 * (4 + 5) =
    // 18.
    float w = 0, s = 0, ymax = seg[0].y1, ymin = seg[0].y1, z1min = seg[0].z1, z2min = seg[0].z2;
    for (const Segment& g : seg) {
      w += std::fabs(g.y1 + g.y2) * std::fabs(g.z2 - g.z1);
      s += std::sqrt((g.y2 - g.y1) * (g.y2 - g.y1) + (g.z2 - g.z1) * (g.z2 - g.z1));
      ymax = std::max({ymax, g.y1, g.y2});
      ymin = std::min({ymin, g.y1, g.y2});
      z1min = std::min(z1min, g.z1);
      z2min = std::min(z2min, g.z2);
    }
    if (hull.isym != 0) {
      area(i) = w, breadth(i) = 2.0f * ymax, girth(i) = 2.0f * s;
    } else {
      area(i) = 0.5f * w, breadth(i) = ymax - ymin, girth(i) = s;
    }
    // The draft is measured from z = 0. The two minima together cover both ends of the segments.
    draft(i) = std::max(std::fabs(z1min), std::fabs(z2min));
    // gmax and dmax are the largest relative growth and shrinkage between neighbouring stations,
    // with both end stations left out. They scale the thresholds below.
    if (i > 1 && i < N && area(i) != 0.0f) {
      const float g = (area(i) - area(i - 1)) / area(i);
      if (g > 0.0f) gmax = std::max(gmax, g);
      if (-g > 0.0f) dmax = std::max(dmax, -g);
    }
  }

  // n1 counts the steps that still grow noticeably, n2 those that do not shrink noticeably, so n2
  // is never below n1. Areas 10, 20, 20, 16, 8 give gmax = 0.5 and dmax = 0.25. The changes 0.5,
  // 0, -0.25, -1 against 0.0035 and -0.00175 then give n1 = 1 and n2 = 2. Both are used as station
  // numbers afterwards.
  r.n1 = r.n2 = 0;
  for (int i = 1; i <= N - 1; ++i) {
    const float q = relative_change(area(i), area(i + 1));
    if (q > 0.007f * gmax) ++r.n1;
    if (q > -0.007f * dmax) ++r.n2;
  }
  const int n1 = r.n1, n2 = r.n2;
  trace(lis, " some quantities for manoeuvring effect simulation");
  trace(lis, " xstern", xstern, " xbow", xbow, " n1", n1, " n2", n2);
  trace(lis, " number of stations for manoeuvring effect simulation", N);
  for (int i = 1; i <= N; ++i)
    formatted(lis, "(\"station\",I4,\" area\",F9.2,\" breadth\",F9.2,\" draft\",F9.2,\" girth\",F9.2)", i, area(i),
              breadth(i), draft(i), girth(i));

  // One element more than N lets the index be the station number. Element 0 is not used.
  std::vector<float> myy(N + 1), mry(N + 1), dmyy(N + 1), dmry(N + 1);
  // Bp, Tp, sgp and sig_plain carry over from one station to the next, so the loop must run from
  // bow to stern.
  float ksi = 0, Bp = 0, Tp = 0, sgp = 0, sig_plain = 0;
  trace(lis, "ksi and original myy mry values");
  for (int i = 1; i <= N; ++i) {
    ksi += dx;
    const float A = area(i), B = breadth(i), T = draft(i), G = girth(i);
    // Re uses the distance from the bow. At SPEEDX = 10, ksi = 10 and VISCOSITY = 1e-6 it is 1e8,
    // and delta comes to about 0.01.
    const float Re = SPEEDX * ksi / VISCOSITY;
    const float delta = 0.03975f * ksi / std::pow(Re, 0.2f);
    auto plain = [&] { return B * T != 0.0f ? A / (B * T) : 0.0f; };
    if (i < n1 || i < n2) {
      const float f = i < n1 ? 0.5f : 1.0f;
      const float Ap = A + f * delta * G;
      Bp = B + f * delta;
      Tp = T + f * delta;
      sgp = Ap / (Bp * Tp);
      // Keeps the section coefficient of the last station of this branch, from which the other
      // branch takes its first difference. If n2 is 1 or less this branch is never entered and the
      // differences start from 0.
      if (i == n2 - 1) sig_plain = plain();
    } else {
      // Behind the parallel body the effective section follows the changes of the measured one;
      // station 0 counts as empty.
      const float Bprev = i > 1 ? breadth(i - 1) : 0.0f, Tprev = i > 1 ? draft(i - 1) : 0.0f;
      // The breadth follows three quarters of the measured change and the draft all of it: a fall
      // from 10 to 8 lowers Bp by 1.5, a fall from 4 to 3 lowers Tp by 1.
      Bp += 0.75f * (B - Bprev);
      Tp += T - Tprev;
      const float sig = A < 1.0e-6f ? 0.0f : plain();
      sgp += 0.85f * (sig - sig_plain);
      sig_plain = sig;
    }
    const float e = Tp != 0.0f ? (0.2f * sgp - 0.587f) * Bp / Tp : 0.0f;
    const float s4 = sgp * sgp * sgp * sgp;
    const float c1 = 0.388f + 0.1485f * sgp - 1.3283f * s4, c2 = 0.7529f - 0.4677f * sgp + 1.6148f * s4;
    myy[i] = 1.57078f * Tp * Tp * (c2 + c1 * std::exp(e));
    // xbow - ksi is the x of the station, so mry is the first moment of the added mass about x =
    // 0.
    mry[i] = myy[i] * (xbow - ksi);
    // Backward differences from an empty station 0. Summing them again with dx would return the
    // same values, so the summation below changes just what is adjusted in between.
    dmyy[i] = (myy[i] - (i > 1 ? myy[i - 1] : 0.0f)) / dx;
    dmry[i] = (mry[i] - (i > 1 ? mry[i - 1] : 0.0f)) / dx;
    formatted(lis, "(I4,2X,E15.6,2X,E15.6,2X,E15.6)", i, ksi, myy[i], mry[i]);
  }
  trace(lis, " myy and mry without adjustment");
  for (int i = 1; i <= N; ++i) formatted(lis, "(I4,2X,E15.6,2X,E15.6)", i, myy[i], mry[i]);

  // Growth towards the stern is kept in full and decrease is reduced: a fall of 10 in myy becomes
  // 4.4. The test on mry is separate, because its sign also depends on x.
  for (int i = 1; i <= N; ++i) {
    if (dmry[i] <= 0.0f) dmry[i] *= 0.56f;
    if (dmyy[i] <= 0.0f) dmyy[i] *= 0.44f;
  }
  // Where the draft rises towards the stern at 20 degrees or more, the added mass is held constant
  // over the step. At dx = 5 a loss of 2 gives atan(0.4) = 0.381 and is held, a loss of 1.8 gives
  // 0.346 and is not. This must precede the summation.
  for (int i = 1; i <= N - 1; ++i)
    if (std::atan((draft(i) - draft(i + 1)) / dx) >= 0.349066f) dmyy[i + 1] = dmry[i + 1] = 0.0f;
  for (int i = 1; i <= N; ++i) {
    myy[i] = (i > 1 ? myy[i - 1] : 0.0f) + dx * dmyy[i];
    mry[i] = (i > 1 ? mry[i - 1] : 0.0f) + dx * dmry[i];
  }

  const float h = dx;
  float s_k = h, x1 = xbow - h;
  // The step from the bow to station 1 is taken as acting at its middle, x1 + h / 2.
  float yv = -myy[1], yr = -x1 * myy[1], nv = -myy[1] * (x1 + h / 2.0f), nr = -x1 * myy[1] * (x1 + h / 2.0f);
  for (int k = 1; k <= N - 1; ++k) {
    s_k += h;
    // xk1 is the x of station k + 1 and xk that of station k. The moments integrate x times the
    // change of the force by parts, with the trapezoidal rule for the remaining integral. The plus
    // sign on that term comes from x falling along the march. Both moments need the old yv and yr,
    // so these are replaced last.
    const float xk1 = xbow - s_k, xk = xk1 + h;
    const float yv1 = yv + myy[k] - myy[k + 1], yr1 = yr + mry[k] - mry[k + 1];
    nv += xk1 * yv1 - xk * yv + (h / 2.0f) * (yv + yv1);
    nr += xk1 * yr1 - xk * yr + (h / 2.0f) * (yr + yr1);
    yv = yv1, yr = yr1;
  }
  r.yuv = yv, r.yur = yr, r.nuv = nv, r.nur = nr;
  trace(lis, "yuv,yur,nuv,nur");
  // The debug lines show the derivatives multiplied by 1025, while r keeps them without that
  // factor.
  formatted(lis, "(4(2X,E15.6))", 1025.0f * r.yuv, 1025.0f * r.yur, 1025.0f * r.nuv, 1025.0f * r.nur);
  trace(lis, "ksi   Area   myy    mry   after adjustment");
  for (int i = 1; i <= N; ++i)
    formatted(lis, "(I4,2X,F10.4,2X,E15.6,2X,E15.6,2X,E15.6)", i, static_cast<float>(i) * dx, area(i), myy[i], mry[i]);
}

void manoeuvre_quantity_main_call(input::KelvoInp& items, RunControl&) {
  const auto& g = panel_model::grid;
  // The hull holds pointers into the panel grid and copies nothing, so the grid must be complete
  // before this call.
  ManoeuvreHull hull;
  hull.isym = g.isym;
  hull.nslot = g.ntot;
  hull.panel_flag = &g.indom;
  hull.xct = &g.xct;
  hull.corners = &g.panel_corners;
  hull.xbow = g.waterline_xmax;
  hull.xstern = g.waterline_xmin;
  const int N = items.NSTATION_MAN;
  // The arrays grow but never shrink, so they may be longer than N. An N below 1 is left for
  // manoeuvre_quantity to refuse.
  for (auto* a : {&arrays.station_area, &arrays.station_breadth, &arrays.station_draft, &arrays.station_girth})
    if (N >= 1 && a->extent(1) < N) a->resize(N);
  const ManoeuvreStations st{&arrays.station_area, &arrays.station_breadth, &arrays.station_draft, &arrays.station_girth};
  manoeuvre_quantity(LISTING_UNIT, hull, N, items.VISCOSITY, items.SPEEDX, st, manoeuvre.result);
}

void bind_manoeuvre(ForceContext& c) {
  const ManoeuvreResult& r = manoeuvre.result;
  c.manoeuvre_coef[0] = r.yuv, c.manoeuvre_coef[1] = r.yur, c.manoeuvre_coef[2] = r.nuv, c.manoeuvre_coef[3] = r.nur;
}

}  // namespace kelvo::solver
