// The free surface of the solved stream-function wave as a cosine series: 120 points from
// crest to trough, each found by fixed-point passes on the surface streamline, and a
// least-squares fit of 40 terms.
#include <cmath>
#include <vector>

#include "platform/rounded_pi.hpp"
#include "waves/qr_lsq.hpp"
#include "waves/stream_solver.hpp"

namespace kelvo::waves {

void get_surface_coef(int /*unit*/) {
  IwaveStream& w = iwave_stream;
  constexpr int npts = 120, nterms = 40, passes = 20;
  const FArray<double, 1>& X = w.solver_x;
  const int N = w.solver_order;
  const float lambda = w.solver_length, T = w.solver_period, H = w.solver_height, d = w.solver_depth;
  const float kf = rounded_pi::kTwoPi / lambda, c = lambda / T;
  FArray<double, 2> A(Bounds(1, npts), Bounds(1, nterms));
  std::vector<double> eta(npts), E(nterms);
  for (int l = 0; l < npts; ++l) {
    const float x = (0.5f * lambda) * static_cast<float>(l) / 119.0f;
    double e = 0.5f * H * std::cos(kf * x);
    for (int p = 0; p < passes; ++p) {
      double sum = 0.0;
      for (int m = 1; m <= N; ++m)
        sum += X(m) / c * std::sinh(m * static_cast<double>(kf) * (d + e)) *
               std::cos(static_cast<float>(m) * kf * x);
      e = X(N + 1) / c - sum;
    }
    eta[l] = e;
    for (int m = 0; m < nterms; ++m) A(l + 1, m + 1) = std::cos(static_cast<float>(m) * kf * x);
  }
  lsq_solve(npts, nterms, A.data(), eta.data(), E.data());
  w.etacofs.resize(Bounds(1, nterms));
  for (int m = 0; m < nterms; ++m) {
    w.eta_coef[m] = E[m];
    w.etacofs(m + 1) = static_cast<float>(E[m]);
  }
  w.neta = nterms;
}

}  // namespace kelvo::waves
