// The slamming sections' own linear incident wave.
#include "solver/slamming/slam_waves.hpp"

#include <algorithm>
#include <cmath>

namespace kelvo::solver {

// Evaluates a sum of linear wave components from a double-precision copy of the input arrays.
// COPY_IWAVES makes the copy, and the evaluating functions loop over its count, so an empty copy
// gives zero results. The kinematics share one summation, sums, and differ in the wave number they
// hand it. When MODE is not 0 the source arrays are not read; with MODE 0 and a positive n all six
// must be set.
SlamWaves COPY_IWAVES(int /*unit*/, const SlamWaveInputs& in, int MODE) {
  SlamWaves w;
  if (MODE != 0) return w;
  const int n = std::max(in.n, 0);
  FArray<double, 1>* dst[6] = {&w.omega_e, &w.omega, &w.BETA, &w.AMPLTD, &w.PHASE, &w.wavenumber};
  const FArray<float, 1>* src[6] = {in.omega_e, in.omega, in.BETA, in.AMPLTD, in.PHASE, in.wavenumber};
  for (int a = 0; a < 6; ++a) {
    dst[a]->resize(n);
    for (int i = 1; i <= n; ++i) (*dst[a])(i) = (*src[a])(i);
  }
  w.count = in.n;
  return w;
}

void REMOVE_IWAVES(int /*unit*/, SlamWaves& w) {
  if (w.count == 0) return;
  w = SlamWaves{};
}

double swave_elev(double x, double y, double t, const SlamWaves& w) {
  double eta = 0;
  for (int i = 1; i <= w.count; ++i) {
    const double th = w.wavenumber(i) * (x * std::cos(w.BETA(i)) + y * std::sin(w.BETA(i))) + w.PHASE(i) -
                      w.omega(i) * t;
    eta += w.AMPLTD(i) * std::cos(th);
  }
  return eta;
}

namespace {

// The seven sums with the wave number of component i given by knum(i).
template <class K>
SwaveKinematics sums(const std::array<double, 3>& p, double t, const SlamWaves& w, const SwaveDepth& dep, K knum) {
  SwaveKinematics r;
  // Only the depth factors use the limited z: with WAVE_Z a point at z = 0.8 is evaluated at 0, so
  // the deep-water factor is 1 instead of growing with height.
  const double z = dep.WAVE_Z ? std::min(p[2], 0.0) : p[2];
  const double d = dep.SEA_DEPTH;
  for (int i = 1; i <= w.count; ++i) {
    const double k = knum(i), om = w.omega(i), A = w.AMPLTD(i), cb = std::cos(w.BETA(i)), sb = std::sin(w.BETA(i));
    const double th = k * (p[0] * cb + p[1] * sb) + w.PHASE(i) - om * t;
    double fh = 0, fv = 0;
    if (d < 0) {
      fh = fv = std::exp(k * z);
    } else {
      const double s = std::sinh(k * d);
      fh = std::cosh(k * (z + d)) / s;
      fv = std::sinh(k * (z + d)) / s;
    }
    const double c = std::cos(th), sn = std::sin(th);
    r.eta += A * c;
    r.vel[0] += A * om * fh * cb * c;
    r.vel[1] += A * om * fh * sb * c;
    r.vel[2] += A * om * fv * sn;
    // The phase falls with time, so the time derivative of cos(th) is om * sin(th) and that of
    // sin(th) is -om * cos(th), hence the extra om and the minus sign in the vertical part.
    r.acc[0] += A * om * om * fh * cb * sn;
    r.acc[1] += A * om * om * fh * sb * sn;
    r.acc[2] += -A * om * om * fv * c;
  }
  return r;
}

}  // namespace

SwaveKinematics swave_kinematics(const std::array<double, 3>& p, double t, const SlamWaves& w,
                                 const SwaveDepth& d) {
  return sums(p, t, w, d, [&](int i) { return w.wavenumber(i); });
}

std::array<double, 3> swave_vel(const std::array<double, 3>& p, double t, const SlamWaves& w, const SwaveDepth& d) {
  return swave_kinematics(p, t, w, d).vel;
}

std::array<double, 3> swave_acc(const std::array<double, 3>& p, double t, const SlamWaves& w, const SwaveDepth& d) {
  return sums(p, t, w, d, [&](int i) { return w.omega(i) * w.omega(i); }).acc;
}

}  // namespace kelvo::solver
