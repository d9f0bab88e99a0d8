// Relative-velocity fit, pressure pulse and section force of the slamming sections.
#include "solver/slamming/slam_pulse.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/fio.hpp"
#include "platform/lapack.hpp"
#include "platform/stop.hpp"
#include "solver/slamming/slam_pressure.hpp"
#include "solver/core/run_units.hpp"

namespace kelvo::solver {

namespace {

constexpr int kFitLogUnit = 601;

// The penetration over the window: geometric penetration at h_start moved by the displacement
// (acc/2 tau + vr) tau, back to the table penetration.
struct Window {
  const SlamSection& s;
  double vr, acc, zeta0;
  // A positive vr lowers the penetration. With zeta0 = 2, vr = -3 and acc = 2, tau = 0.5 gives a
  // displacement of 2 - (0.5 - 3) * 0.5 = 3.25, which the table turns into h.
  double h_at(double tau) const { return interp1_r8(zeta0 - (0.5 * acc * tau + vr) * tau, s.zeta_tab, s.h); }
  double vr_at(double tau) const { return vr + acc * tau; }
};

double law(const FArray<double, 1>& x, double h) { return x(1) + x(2) * h + x(3) * h * h; }
// Falls back to the absolute difference when the law gives exactly zero, so the logged check does
// not divide by zero.
double relative(double truth, double calc) { return calc != 0.0 ? (truth - calc) / calc : truth - calc; }

void open_fit_log(int listing) {
  // The first fit to get here opens the unit, and REPLACE discards an earlier file; later fits
  // find it open and add their blocks behind.
  if (fio::unit_is_open(kFitLogUnit)) return;
  fio::OpenSpec spec;
  spec.file = "vi_cof.dat";
  spec.status = "REPLACE";
  if (fio::OPEN(kFitLogUnit, spec) != 0) {
    slam_line(listing, "ERROR: Error detected in 'find_vi_cof'");
    slam_line(listing, fio::last_iomsg());
    STOP_PROGRAM(0);
  }
}

// Builds the law as the chord through both window ends plus c (h - h_start)(h - h_end). The added
// term vanishes at the ends, so the end velocities are met whatever c is; c is the mean of the
// curvatures that would take the law through the single samples.
void three_term_fit(int listing, const Window& win, double h_start, double h_end, double T,
                    FArray<double, 1>& vi) {
  const double vr_start = win.vr, vr_end = win.vr_at(T);
  double hk[6], vk[6], q[6], ratio[6];
  bool degenerate = h_end == h_start;
  for (int k = 0; k < 6; ++k) {
    // Sevenths keep the six samples strictly inside the window; tau = 0 or T would make q zero.
    const double tau = (k + 1) * T / 7;
    hk[k] = win.h_at(tau);
    vk[k] = win.vr_at(tau);
    q[k] = (hk[k] - h_start) * (hk[k] - h_end);
    // q[k] and h_end - h_start are both divisors below, so an exact zero in either has to end in
    // the constant law.
    degenerate = degenerate || q[k] == 0.0;
  }
  vi.resize(3);
  if (degenerate) {
    // the window does not separate the samples from its ends: the law keeps the start velocity
    vi(1) = vr_start;
    return;
  }
  const double s = (vr_end - vr_start) / (h_end - h_start);
  double c = 0;
  for (int k = 0; k < 6; ++k) {
    ratio[k] = (vk[k] - (vr_start + s * (hk[k] - h_start))) / q[k];
    c += ratio[k];
  }
  c /= 6;
  // The law is rewritten around h_start, then expanded in powers of h as law() expects. h_start =
  // 1, h_end = 2, vr_start = -3, vr_end = -1 and c = 0.5 give s = 2, b = 1.5 and vi = (-4, 0.5,
  // 0.5), which returns -3 at h = 1 and -1 at h = 2.
  const double a = vr_start, b = s - c * (h_end - h_start);
  vi(1) = vr_start - b * h_start + c * h_start * h_start;
  vi(2) = b - 2 * c * h_start;
  vi(3) = c;

  open_fit_log(listing);
  const int u = kFitLogUnit;
  slam_line(u, "h, Vr(h)");
  slam_line(u, h_start, vr_start);
  slam_line(u, h_end, vr_end);
  for (int k = 0; k < 6; ++k) slam_line(u, hk[k], vk[k]);
  slam_line(u, "amat, cvec");
  for (int k = 0; k < 6; ++k) slam_line(u, 1.0, ratio[k]);
  slam_line(u, "a,b,c, vi_cof");
  for (int k = 0; k < 6; ++k) slam_line(u, a, b, c, vi(1), vi(2), vi(3));
  slam_line(u, "h, Vr(calculated), Vr(true)");
  auto check = [&](double h, double truth) {
    const double calc = law(vi, h);
    slam_line(u, h, calc, truth, relative(truth, calc));
  };
  check(h_start, vr_start);
  for (int k = 0; k < 6; ++k) check(hk[k], vk[k]);
  check(h_end, vr_end);
}

[[noreturn]] void lapack_failure(int listing, int info) {
  slam_line(listing, "ERROR: Error detected in 'find_vi_cof'");
  slam_line(listing, "Lapack: INFO = ", info);
  STOP_PROGRAM(0);
}

// Minimises the misfit at the interior samples while the two rows of B hold the law to the end
// velocities. Those rows are independent only when h_end differs from h_start.
void constrained_fit(int listing, const Window& win, int ng, double h_start, double h_end, double T,
                     FArray<double, 1>& vi) {
  const int m = 2 * ng, p = 2;
  // two equality constraints need two coefficients or more (the routine's own argument check)
  if (ng < p) lapack_failure(listing, -3);
  FArray<double, 2> amat(m, ng), B(p, ng);
  FArray<double, 1> cvec(m), d(p), x(ng);
  for (int k = 1; k <= m; ++k) {
    // Dividing by m + 1 leaves out both ends, which the constraints already fix: ng = 4 samples
    // from T/9 to 8T/9.
    const double tau = k * T / (m + 1);
    const double h = win.h_at(tau);
    for (int i = 1; i <= ng; ++i) amat(k, i) = gamma_r8(i, h);
    cvec(k) = win.vr_at(tau);
  }
  for (int i = 1; i <= ng; ++i) {
    B(1, i) = gamma_r8(i, h_start);
    B(2, i) = gamma_r8(i, h_end);
  }
  d(1) = win.vr;
  d(2) = win.vr_at(T);
  // The smallest workspace dgglse accepts is m + ng + p, here 2 ng + ng + 2.
  const int lwork = 3 * ng + 2;
  std::vector<double> work(static_cast<std::size_t>(lwork));
  int info = 0;
  // dgglse overwrites both matrices, cvec and d, so nothing below may read them as inputs again.
  dgglse_(&m, &ng, &p, amat.data(), &m, B.data(), &p, cvec.data(), d.data(), x.data(), work.data(), &lwork, &info);
  if (info != 0) lapack_failure(listing, info);
  vi = x;
}

// Pulse value of point i and gamma function k at penetration x: the table linear in h, and
// from zero at x = 0 up to the first row below it.
double pulse_value(const FArray<double, 3>& tab, const SlamSection& s, double x, int i, int k) {
  const double h1 = s.h(1);
  // The test on h1 avoids a division by zero when the table starts at h = 0. With h1 = 0.2 and a
  // first-row value of 8, x = 0.05 gives 2.
  if (x <= h1 && h1 != 0.0) return tab(1, i, k) * x / h1;
  return interp1_at_column(interp1_index(x, s.h), x, s.h, [&](int r) { return tab(r, i, k); });
}

// A failed write stops the run here, unlike slam_line, which drops the result.
void trace(const auto&... v) {
  fio::Writer w(DEBUG_UNIT, "*");
  (w << ... << v);
  if (w.finish() != 0) {
    slam_line(LISTING_UNIT, "ERROR: Not able to write into debug.log.");
    STOP_PROGRAM(0);
  }
}

}  // namespace

void find_vi_cof(int listing, const SlamSection& s, double vr_start, double acc_rel, double h_start,
                 double& h_end, double /*t_start*/, double T, FArray<double, 1>& vi_cof) {
  const Window win{s, vr_start, acc_rel, interp1_r8(h_start, s.h, s.zeta_tab)};
  // Set before the fit because both branches take h_end as a fixed end of the law.
  h_end = win.h_at(T);
  if (s.ngamma == 3)
    three_term_fit(listing, win, h_start, h_end, T, vi_cof);
  else
    constrained_fit(listing, win, s.ngamma, h_start, h_end, T, vi_cof);
}

// Fits the line p_pulse0 + p_pulse1 acc through two window means, one per acceleration.
// ALLOCATE_SNAPSHOT must have run with pulse set, since it sizes the arrays written here, and both
// laws need ngamma entries.
void PRS_PULS(const PulseArgs& a, const SlamSection& s, SlamSnapshot& snap) {
  trace("PRS_PULS");
  const double threshold = 1.0e-5f;
  const FArray<double, 1>& v1 = *a.v1_cof;
  const FArray<double, 1>& v2 = *a.v2_cof;
  for (int i = 1; i <= snap.np; ++i) {
    double s1 = 0, s2 = 0;
    for (int k = 1; k <= s.ngamma; ++k) {
      const double A0 = pulse_value(s.pulse_a, s, a.h_start, i, k), B0 = pulse_value(s.pulse_b, s, a.h_start, i, k);
      const double A1 = pulse_value(s.pulse_a, s, a.h_end1, i, k), B1 = pulse_value(s.pulse_b, s, a.h_end1, i, k);
      const double A2 = pulse_value(s.pulse_a, s, a.h_end2, i, k), B2 = pulse_value(s.pulse_b, s, a.h_end2, i, k);
      s1 += (A1 + B1 - (A0 + B0)) * v1(k);
      s2 += (A2 + B2 - (A0 + B0)) * v2(k);
      // s1 and s2 are still running sums, not yet divided by T, so a term is logged when the sum
      // up to k exceeds the threshold; the test after the loop sees the means.
      if (std::abs(s1) + std::abs(s2) > threshold) {
        trace(i, k, 1, v1(k), A1, A0, B1, B0);
        trace(i, k, 2, v2(k), A2, A0, B2, B0);
      }
    }
    s1 /= a.T;
    s2 /= a.T;
    // Equal accelerations would divide by zero. acc1 = 2, acc2 = 4, s1 = 10 and s2 = 16 give
    // p_pulse1 = 3 and p_pulse0 = 4.
    snap.p_pulse1(i) = (s2 - s1) / (a.acc2 - a.acc1);
    snap.p_pulse0(i) = s1 - snap.p_pulse1(i) * a.acc1;
    if (std::abs(s1) + std::abs(s2) > threshold)
      trace(i, s1, s2, snap.p_pulse1(i), snap.p_pulse0(i), a.acc1, a.acc2, a.h_start, a.h_end1, a.h_end2);
  }
}

double section_force(const SlamSnapshot& snap, double Vr, double acc_section, double acc_wave) {
  const int n = snap.np;
  if (n < 2) return 0.0;
  // The clamp drops the velocity-squared term while the section leaves the water; the psi term
  // stays. Vr = -4 gives q = 8.
  const double v = std::min(Vr, 0.0), q = 0.5 * v * v;
  double force = 0;
  bool backward_next = true;  // the first kink takes the backward difference
  for (int j = 1; j <= n; ++j) {
    double dy = 0, dz = 0;
    if (j == 1) {
      dy = snap.y(2) - snap.y(1), dz = snap.z(2) - snap.z(1);
    } else if (j == n) {
      dy = snap.y(n) - snap.y(n - 1), dz = snap.z(n) - snap.z(n - 1);
    } else {
      const double d1y = snap.y(j) - snap.y(j - 1), d1z = snap.z(j) - snap.z(j - 1);
      const double d2y = snap.y(j + 1) - snap.y(j), d2z = snap.z(j + 1) - snap.z(j);
      const double l = std::sqrt(d1y * d1y + d1z * d1z) * std::sqrt(d2y * d2y + d2z * d2z);
      // The quotient is the cosine of the turn between the two segments; below 0.9 means more than
      // about 26 degrees. A zero-length segment makes l zero, skips the division and leaves the
      // point with the central difference.
      const bool kink = l > 0 && (d1y * d2y + d1z * d2z) / l < 0.9;
      if (!kink) {
        dy = snap.y(j + 1) - snap.y(j - 1), dz = snap.z(j + 1) - snap.z(j - 1);
      } else {
        // A central difference would cut the corner, so a kink takes the direction of one
        // adjoining segment: the one before it at the first kink, the one after it at the second,
        // and so on.
        dy = backward_next ? d1y : d2y;
        dz = backward_next ? d1z : d2z;
        backward_next = !backward_next;
      }
    }
    const double len = std::sqrt(dy * dy + dz * dz);
    if (len == 0.0) continue;  // coincident points have no tangent
    const double p = std::max(snap.cs(j), 0.0) * q + snap.psi(j) * (acc_wave - acc_section);
    // dy = 3 and dz = 4 give a factor of 0.6. The sign of dy follows the point order of the
    // contour, and the sign of the force with it.
    force += snap.w(j) * p * dy / len;
  }
  return force;
}

}  // namespace kelvo::solver
