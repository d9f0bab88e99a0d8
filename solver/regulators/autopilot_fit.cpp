// The rudder-effect fit of the adaptive trim: chains of parabolas through the logged drift and
// heading error, and the experiment record of every adaptation interval.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "input/detail.hpp"
#include "solver/regulators/autopilot.hpp"
#include "solver/regulators/autopilot_detail.hpp"

namespace kelvo::solver {

namespace {
// Turns the sampled drift and heading error into a start value, slope and curvature per adaptation
// interval. multi_parabel_fit solves one least-squares problem for a whole chain of parabolas,
// with equality constraints tying neighbours together. fit_poslog runs it for drift and then for
// heading, rewrites the records still inside the window, keeps the newest interval in the current
// record and appends that at the last stage. The table stays in solver units; the navigation log
// gets degrees and dimensional rates.
constexpr std::string_view kFitError = "ERROR: Error detected in 'multi_parabel_fit'";
}

// Each parabola is a + b s + c s*s with s counted from its mid time, so x holds three unknowns per
// segment. sgglse minimises the misfit of the rows in A while the rows in B hold exactly.
ParabolaChain multi_parabel_fit(int lis, const float* t, const float* y, int npnt, int nseg, int I,
                                const float* start_value, const float* start_slope) {
  const float D = t[I - 1] - t[0];
  const int n = 3 * nseg;
  // Every joint takes two constraints and each given start condition one more: three segments with
  // both start conditions have 9 unknowns and 6 constraints, leaving 3 free for the data.
  const int p = 2 * nseg - 2 + (start_value ? 1 : 0) + (start_slope ? 1 : 0);
  const int m = npnt, ldb = std::max(1, p);
  std::vector<float> A(static_cast<std::size_t>(m) * n, 0.0f), B(static_cast<std::size_t>(ldb) * n, 0.0f);
  std::vector<float> c(static_cast<std::size_t>(m), 0.0f), d(static_cast<std::size_t>(ldb), 0.0f), x(n, 0.0f);
  auto a = [&](int row, int col) -> float& { return A[(row - 1) + static_cast<std::size_t>(col - 1) * m]; };
  auto b = [&](int row, int col) -> float& { return B[(row - 1) + static_cast<std::size_t>(col - 1) * ldb]; };
  // One row per point of a segment; the point after the last segment keeps a zero row.
  for (int i = 1; i <= nseg; ++i) {
    const float tc = t[0] + (static_cast<float>(i) - 0.5f) * D;
    for (int k = (i - 1) * I + 1; k <= std::min(i * I, npnt); ++k) {
      const float s = t[k - 1] - tc;
      a(k, 3 * i - 2) = 1.0f;
      a(k, 3 * i - 1) = s;
      a(k, 3 * i) = s * s;
      c[k - 1] = y[k - 1];
    }
  }
  int r = 0;
  if (start_value) {
    ++r;
    // The start lies at s = -D/2; the equation a - b D/2 + c D*D/4 = start value is multiplied by
    // 4 to clear the fractions.
    b(r, 1) = 4.0f, b(r, 2) = -2.0f * D, b(r, 3) = D * D;
    d[r - 1] = 4.0f * *start_value;
  }
  if (start_slope) {
    ++r;
    b(r, 2) = 1.0f, b(r, 3) = -D;
    d[r - 1] = *start_slope;
  }
  for (int i = 1; i < nseg; ++i) {
    const int j = 3 * (i - 1);
    ++r;  // equal values at the joint
    b(r, j + 1) = 4.0f, b(r, j + 2) = 2.0f * D, b(r, j + 3) = D * D;
    b(r, j + 4) = -4.0f, b(r, j + 5) = 2.0f * D, b(r, j + 6) = -D * D;
    ++r;  // equal slopes
    b(r, j + 2) = 1.0f, b(r, j + 3) = D, b(r, j + 5) = -1.0f, b(r, j + 6) = D;
  }
  const int lwork = m + n + p;
  std::vector<float> work(static_cast<std::size_t>(std::max(1, lwork)));
  int info = 0;
  sgglse_(&m, &n, &p, A.data(), &m, B.data(), &ldb, c.data(), d.data(), x.data(), work.data(), &lwork, &info);
  if (info != 0) pilot_detail::stop_with(lis, {kFitError, "Lapack: INFO = " + std::to_string(info)});

  ParabolaChain out;
  for (int i = 1; i <= nseg; ++i) {
    const float ai = x[3 * i - 3], bi = x[3 * i - 2], ci = x[3 * i - 1];
    // Moves the result from mid time to the start of the segment. The curvature is the second
    // derivative 2c, so its users need the factor 0.5.
    out.start_value.push_back(ai - bi * D / 2.0f + ci * D * D / 4.0f);
    out.start_slope.push_back(bi - D * ci);
    out.curvature.push_back(2.0f * ci);
    if (i == nseg) {
      out.end_value = ai + bi * D / 2.0f + ci * D * D / 4.0f;
      out.end_slope = bi + D * ci;
    }
  }
  return out;
}

void fit_poslog(int lis, const Poslog& p, Lmot& m, float angle, int stage, int nstages, std::string_view file_nav,
                int nav_unit, float grav) {
  // Counted at the first stage only, so later stages of a step repeat the fit with the same count.
  if (stage == 1) ++m.nadapt;
  const int I = p.Na / p.Nl;
  // A window is never longer than the log holds (a restarted run starts with an empty log).
  const int nseg = std::min({m.nfit, m.nadapt, (p.count - 1) / I});
  if (nseg < 1) return;
  const int npnt = nseg * I + 1;
  const int n = p.count;
  m.current(kExpAngle) = angle;
  m.current(kExpStart) = p.tlog(n - I);
  m.current(kExpEnd) = p.tlog(n);
  const bool full = m.nadapt > m.nfit && m.nexp >= 2;
  for (const bool drift : {true, false}) {
    const int f0 = drift ? kExpDrift : kExpYaw;
    const FArray<float, 1>& y = drift ? p.drift : p.dir;
    ParabolaChain fit;
    int first = 1;
    if (full) {
      // The window spans records nexp-1 and nexp plus the interval now ending, which relies on the
      // nfit of 3 set in init_poslog. Holding the stored start value and slope keeps the chain
      // joined to the older records.
      first = m.nexp - 1;
      const float ys = m.exp(f0, first), gs = m.exp(f0 + 1, first);
      fit = multi_parabel_fit(lis, &p.tlog(1), &y(1), npnt, nseg, I, &ys, &gs);
    } else {
      fit = multi_parabel_fit(lis, &p.tlog(1), &y(1), npnt, nseg, I);
    }
    for (int s = 1; s < nseg; ++s) {
      // With nexp = 5 and three segments, records 4 and 5 are refined and the third segment goes
      // to the current record.
      const int rec = first + s - 1;
      if (rec > m.exp.extent(2)) break;
      m.exp(f0, rec) = fit.start_value[s - 1];
      m.exp(f0 + 1, rec) = fit.start_slope[s - 1];
      m.exp(f0 + 2, rec) = fit.curvature[s - 1];
    }
    m.current(f0) = fit.start_value[nseg - 1];
    m.current(f0 + 1) = fit.start_slope[nseg - 1];
    m.current(f0 + 2) = fit.curvature[nseg - 1];
    (drift ? m.drift_end : m.yaw_end) = fit.end_value;
    (drift ? m.drift_end_rate : m.yaw_end_rate) = fit.end_slope;
  }
  // Appending waits for the last stage, because a higher nexp would shift the window for the
  // stages still to come.
  if (stage != nstages || !(m.nadapt > m.nfit || m.nexp < m.nfit)) return;
  if (m.nexp >= m.exp.extent(2))
    pilot_detail::stop_with(lis, {"ERROR: Error detected in 'fit_poslog'",
                                  "More experiments than records: " + std::to_string(m.exp.extent(2))});
  ++m.nexp;
  for (int f = 1; f <= 9; ++f) m.exp(f, m.nexp) = m.current(f);
  if (m.nadapt > m.nfit && input::detail::given(file_nav)) {
    const float sg = std::sqrt(grav), deg = pilot_detail::kDeg;
    fio::Writer w(nav_unit, pilot_detail::kNavRecordFormat);
    // Solver time is seconds times sqrt(grav), so rates take the factor sg and accelerations grav;
    // read_navigation_log undoes this.
    w << m.nexp << angle * deg << m.current(kExpDrift) << m.current(kExpDriftRate) * sg
      << m.current(kExpDriftAcc) * grav << m.current(kExpYaw) * deg << m.current(kExpYawRate) * deg * sg
      << m.current(kExpYawAcc) * deg * grav;
    if (w.finish() != 0)
      pilot_detail::stop_with(lis, {"ERROR: Error detected in 'fit_poslog'",
                                    "Not able to write into: " + std::string(input::detail::trim_right(file_nav))});
  }
}

}  // namespace kelvo::solver
