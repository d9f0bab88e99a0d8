// The field of the HOSM wave-field objects at a point: a sum of plane-wave modes with the
// current amplitudes of the last update_time.
//
// A solver point (x, y, z) in metres maps to the file's horizontal axes as
//   X = x0 + x cos b + y sin b,  Y = y0 - x sin b + y cos b.
// Mode kappa = (kx, ky), k = |kappa|, amplitude A: phase e = exp(-i (kx X + ky Y)), R = Re(A e),
// I = Im(A e). Depth factors: P = exp(k z) (above z = 0 with order >= 1 the series
// S(k z) = sum_{n < order} (k z)^n / n!), infinite depth Zc = Zs = P; finite depth, with
// lambda = (1 + tanh(k d)) / 2 and the lower exponential M,
//   Zc = lambda P + (1 - lambda) M,  Zs = lambda P - (1 - lambda) M,
// which are cosh(k (z + d)) / cosh(k d) and sinh(k (z + d)) / cosh(k d) for exact exponentials.
//   phi, phi_t: sum R Zc;  gradient along X, Y: sum kx I Zc, sum ky I Zc;  vertical: sum k R Zs;
//   elevation: sum R;  its gradient: sum kx I, sum ky I;
//   pressure: rho (-phi_t - grav z - |grad phi|^2 / 2).
// Long-crested fields sum by recurrences: one sine-cosine and one exponential per point; the
// tanh of every mode comes from a table built at construction by the tanh addition theorem.
// Short-crested fields take |kappa| and the tanh of each entry from a table built at
// construction and one exponential per entry and point.
// Several points at once run as lanes of the same operations, so every point gives the bits of
// the one-point operation, and blocks of points share out over threads.
#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>

#include "platform/file_helpers.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "platform/team.hpp"
#include "waves/hosm_swd.hpp"
#include "waves/iwave_messages.hpp"
#include "waves/vmath.hpp"
#include "waves/wave_files.hpp"

namespace kelvo::waves {

namespace {

using Cd = std::complex<double>;

// S(a) = sum of a^n / n! for n = 0 .. order - 1
[[gnu::always_inline]] inline double series(double a, int order) {
  double term = 1.0, s = 1.0;
  for (int n = 1; n < order; ++n) {
    term = term * a / n;
    s += term;
  }
  return s;
}

// c ? a : b by bit masks, so that a lane loop needs no branch.
[[gnu::always_inline]] inline double select_d(bool c, double a, double b) {
  const std::uint64_t m = 0ull - static_cast<std::uint64_t>(c);
  return std::bit_cast<double>((std::bit_cast<std::uint64_t>(a) & m) | (std::bit_cast<std::uint64_t>(b) & ~m));
}

// e^x for lane loops, in double precision: x = n ln 2 + r with |r| <= ln 2 / 2 (ln 2 in two
// parts), e^r by its Taylor polynomial to degree 12 (truncation below 2e-16 relative), and 2^n
// applied as two normal factors, so that the result underflows gradually to 0 and overflows
// to infinity as e^x does. Elementwise IEEE operations only, so every lane width and
// instruction set gives the same bits.
[[gnu::always_inline]] inline double exp_lane(double x) {
  const double xc = select_d(x > 709.8, 709.8, select_d(x < -745.2, -745.2, x));
  constexpr double magic = 6755399441055744.0;  // 1.5 * 2^52: rounds to an integer
  const double big = xc * 1.4426950408889634 + magic;
  const double n = big - magic;
  double r = xc - n * 6.93147180369123816490e-01;
  r = r - n * 1.90821492927058770002e-10;
  double p = 1.0 / 479001600.0;
  p = p * r + 1.0 / 39916800.0;
  p = p * r + 1.0 / 3628800.0;
  p = p * r + 1.0 / 362880.0;
  p = p * r + 1.0 / 40320.0;
  p = p * r + 1.0 / 5040.0;
  p = p * r + 1.0 / 720.0;
  p = p * r + 1.0 / 120.0;
  p = p * r + 1.0 / 24.0;
  p = p * r + 1.0 / 6.0;
  p = p * r + 0.5;
  p = p * r + 1.0;
  p = p * r + 1.0;
  // n + 2^51 in the low 52 bits of big
  const std::int64_t ni =
      static_cast<std::int64_t>(std::bit_cast<std::uint64_t>(big) & 0xFFFFFFFFFFFFFull) - (std::int64_t{1} << 51);
  const std::int64_t n1 = ni >> 1, n2 = ni - n1;
  const double f1 = std::bit_cast<double>(static_cast<std::uint64_t>(n1 + 1023) << 52);
  const double f2 = std::bit_cast<double>(static_cast<std::uint64_t>(n2 + 1023) << 52);
  const double e = p * f1 * f2;
  return select_d(x != x, x, e);
}

struct Frame {
  double x0, y0, cb, sb;
  [[nodiscard]] double X(float x, float y) const { return x0 + static_cast<double>(x) * cb + static_cast<double>(y) * sb; }
  [[nodiscard]] double Y(float x, float y) const { return y0 - static_cast<double>(x) * sb + static_cast<double>(y) * cb; }
};

Frame frame_of(const HOSM_SWD& o) { return {o.x0, o.y0, o.cos_beta, o.sin_beta}; }

// What a long-crested pass reads of the object.
struct LcView {
  int n;  // nx_use
  double dkx;
  const double* lam;
  int order;
  bool finite;
};

LcView lc_view(const HOSM_swd_1d& o) { return {o.nx_use, o.dkx, o.lambda.data(), o.order, o.depth >= 0.0}; }

// One pass over modes j = 1 .. n for W points: sink(l, j, kx, er, ei, zc, zs) per mode and point,
// e = er + i ei the phase factor of mode j at point l (Depth false: no depth factors).
template <int W, bool Depth, bool Finite, bool Series, class Sink>
[[gnu::always_inline]] inline void lc_pass(const LcView& v, const double* X, const double* z, Sink&& sink) {
  double wr[W], wi[W], q[W], qi[W], er[W], ei[W], P[W], M[W];
  bool ser[W];
  for (int l = 0; l < W; ++l) {
    const double ph = v.dkx * X[l];
    wr[l] = std::cos(ph), wi[l] = -std::sin(ph);
    er[l] = 1.0, ei[l] = 0.0, P[l] = 1.0, M[l] = 1.0;
    if constexpr (Depth) {
      q[l] = std::exp(v.dkx * z[l]);
      qi[l] = 1.0 / q[l];
      ser[l] = Series && z[l] > 0.0 && v.order >= 1;
    }
  }
  double kx = 0.0;
  for (int j = 0; j < v.n; ++j) {
    kx += v.dkx;
    const double lam = Finite ? v.lam[j] : 1.0, mu = 1.0 - lam;
    for (int l = 0; l < W; ++l) {
      const double nr = er[l] * wr[l] - ei[l] * wi[l];
      ei[l] = er[l] * wi[l] + ei[l] * wr[l];
      er[l] = nr;
      double zc = 1.0, zs = 1.0;
      if constexpr (Depth) {
        P[l] = P[l] * q[l];
        double up = P[l];
        if constexpr (Series)
          if (ser[l]) up = series(kx * z[l], v.order);
        zc = up, zs = up;
        if constexpr (Finite) {
          M[l] = M[l] * qi[l];
          zc = lam * up + mu * M[l];
          zs = lam * up - mu * M[l];
        }
      }
      sink(l, j, kx, er[l], ei[l], zc, zs);
    }
  }
}

template <int W, class Sink>
[[gnu::always_inline]] inline void lc_run(const LcView& v, const double* X, const double* z, bool depth, Sink&& s) {
  bool series = false;
  if (depth && v.order >= 1)
    for (int l = 0; l < W; ++l) series = series || z[l] > 0.0;
  if (!depth)
    lc_pass<W, false, false, false>(v, X, z, s);
  else if (v.finite)
    series ? lc_pass<W, true, true, true>(v, X, z, s) : lc_pass<W, true, true, false>(v, X, z, s);
  else
    series ? lc_pass<W, true, false, true>(v, X, z, s) : lc_pass<W, true, false, false>(v, X, z, s);
}

// sum kx I Zc and sum k R Zs of the amplitudes a for W points
template <int W>
[[gnu::always_inline]] inline void lc_grad(const LcView& v, const Cd* a, const double* X, const double* z, double* gx,
                                           double* gz) {
  for (int l = 0; l < W; ++l) gx[l] = 0.0, gz[l] = 0.0;
  lc_run<W>(v, X, z, true, [&](int l, int j, double kx, double er, double ei, double zc, double zs) {
    const double ar = a[j].real(), ai = a[j].imag();
    gx[l] += kx * (ar * ei + ai * er) * zc;
    gz[l] += kx * (ar * er - ai * ei) * zs;
  });
}

constexpr int kLanes = 8;

KELVO_WAVE_VARIANTS void lc_grad_block(const LcView& v, const Cd* a, const double* X, const double* z, double* gx,
                                       double* gz) {
  lc_grad<kLanes>(v, a, X, z, gx, gz);
}

HosmVec lc_vec(const HOSM_SWD& o, double sx, double sz) {
  return {static_cast<float>(o.cos_beta * sx), static_cast<float>(o.sin_beta * sx), static_cast<float>(sz)};
}

HosmVec lc_grad_one(const HOSM_swd_1d& o, const Cd* a, float x, float y, float z) {
  const double X = frame_of(o).X(x, y), zz = z;
  double gx = 0, gz = 0;
  lc_grad<1>(lc_view(o), a, &X, &zz, &gx, &gz);
  return lc_vec(o, gx, gz);
}

// Blocks of kLanes points through block(X, Y, z, out) (the points mapped to the file's axes,
// kLanes results), the rest one by one through one(x, y, z); out(3, n).
template <class Block, class One>
void points_in_blocks(const Frame& f, int n, const float* x, const float* y, const float* z, float* out,
                      Block&& block, One&& one) {
  const int nblocks = n / kLanes;
  team::for_each(team::loop_threads(), nblocks, 2, 1, [&](long b) {
    double X[kLanes], Y[kLanes], zz[kLanes];
    HosmVec r[kLanes];
    for (int l = 0; l < kLanes; ++l) {
      const int p = b * kLanes + l;
      X[l] = f.X(x[p], y[p]), Y[l] = f.Y(x[p], y[p]), zz[l] = z[p];
    }
    block(X, Y, zz, r);
    for (int l = 0; l < kLanes; ++l) std::copy(r[l].begin(), r[l].end(), out + 3 * (b * kLanes + l));
  });
  for (int p = nblocks * kLanes; p < n; ++p) {
    const HosmVec r = one(x[p], y[p], z[p]);
    std::copy(r.begin(), r.end(), out + 3 * p);
  }
}

void lc_grad_points(const HOSM_swd_1d& o, const Cd* a, int n, const float* x, const float* y, const float* z,
                    float* out) {
  const LcView v = lc_view(o);
  points_in_blocks(
      frame_of(o), n, x, y, z, out,
      [&](const double* X, const double*, const double* zz, HosmVec* r) {
        double gx[kLanes], gz[kLanes];
        lc_grad_block(v, a, X, zz, gx, gz);
        for (int l = 0; l < kLanes; ++l) r[l] = lc_vec(o, gx[l], gz[l]);
      },
      [&](float px, float py, float pz) { return lc_grad_one(o, a, px, py, pz); });
}

// sum R Zc (or sum R without depth factors), rounded to single precision after every addition
float lc_value(const HOSM_swd_1d& o, const Cd* a, float x, float y, float z, bool depth) {
  const double X = frame_of(o).X(x, y), zz = z;
  float s = 0.0f;
  lc_run<1>(lc_view(o), &X, &zz, depth, [&](int, int j, double, double er, double ei, double zc, double) {
    s = static_cast<float>(static_cast<double>(s) + (a[j].real() * er - a[j].imag() * ei) * zc);
  });
  return s;
}

// ---------------------------------------------------------------------------------------------
// Short-crested fields

struct ScView {
  const HOSM_swd_2d& o;
  int nxu, nyu, ny;
  double dkx, dky;
  const double *kap, *lam;
  int order;
  bool finite;
};

ScView sc_view(const HOSM_swd_2d& o) {
  return {o, o.nx_use, o.ny_use, o.ny, o.dkx, o.dky, o.kappa.data(), o.lambda.data(), o.order, o.depth >= 0.0};
}

// One pass over x index i = 0 .. nxu (outer) and y index m = 0 .. nyu for W points:
// sink(l, idx, kx, ky, k, ex, ey, zc, zs) per entry (m, i) (idx = m + (ny + 1) i) and point, with
// ex = exp(-i kx X) and ey = exp(-i ky Y) by running products.
struct Phase {
  double r, i;
};

template <int W, bool Depth, bool Finite, bool Series, class Sink>
[[gnu::always_inline]] inline void sc_pass(const ScView& v, const double* X, const double* Y, const double* z,
                                           Sink&& sink) {
  double wxr[W], wxi[W], wyr[W], wyi[W], exr[W], exi[W], eyr[W], eyi[W];
  bool ser[W];
  for (int l = 0; l < W; ++l) {
    const double px = v.dkx * X[l], py = v.dky * Y[l];
    wxr[l] = std::cos(px), wxi[l] = -std::sin(px), wyr[l] = std::cos(py), wyi[l] = -std::sin(py);
    exr[l] = 1.0, exi[l] = 0.0;
    ser[l] = Series && z[l] > 0.0 && v.order >= 1;
  }
  for (int i = 0; i <= v.nxu; ++i) {
    for (int l = 0; l < W; ++l) eyr[l] = 1.0, eyi[l] = 0.0;
    const double kx = i * v.dkx;
    for (int m = 0; m <= v.nyu; ++m) {
      const int idx = m + (v.ny + 1) * i;
      const double k = v.kap[idx], lam = v.lam[idx], mu = 1.0 - lam, ky = m * v.dky;
      for (int l = 0; l < W; ++l) {
        double zc = 1.0, zs = 1.0;
        if constexpr (Depth) {
          const double ez = exp_lane(k * z[l]);
          double up = ez, lo = 1.0 / ez;
          if constexpr (Series)
            if (ser[l]) up = series(k * z[l], v.order), lo = series(-k * z[l], v.order);
          zc = up, zs = up;
          if constexpr (Finite) {
            zc = lam * up + mu * lo;
            zs = lam * up - mu * lo;
          }
        }
        sink(l, idx, kx, ky, k, Phase{exr[l], exi[l]}, Phase{eyr[l], eyi[l]}, zc, zs);
        const double nr = eyr[l] * wyr[l] - eyi[l] * wyi[l];
        eyi[l] = eyr[l] * wyi[l] + eyi[l] * wyr[l];
        eyr[l] = nr;
      }
    }
    for (int l = 0; l < W; ++l) {
      const double nr = exr[l] * wxr[l] - exi[l] * wxi[l];
      exi[l] = exr[l] * wxi[l] + exi[l] * wxr[l];
      exr[l] = nr;
    }
  }
}

template <int W, class Sink>
[[gnu::always_inline]] inline void sc_run(const ScView& v, const double* X, const double* Y, const double* z,
                                          bool depth, Sink&& s) {
  bool series = false;
  if (depth && v.order >= 1)
    for (int l = 0; l < W; ++l) series = series || z[l] > 0.0;
  if (!depth)
    sc_pass<W, false, false, false>(v, X, Y, z, s);
  else if (v.finite)
    series ? sc_pass<W, true, true, true>(v, X, Y, z, s) : sc_pass<W, true, true, false>(v, X, Y, z, s);
  else
    series ? sc_pass<W, true, false, true>(v, X, Y, z, s) : sc_pass<W, true, false, false>(v, X, Y, z, s);
}

// The pair of modes (i, m) and (i, -m) of entry idx: F ex and G ex with F = A1 ey + A2 conj(ey),
// G = A1 ey - A2 conj(ey); A1, A2 the halves of the entry.
struct Pair {
  double fr, fi, gi;
};
[[gnu::always_inline]] inline Pair pair_of(const Cd* a, int idx, const Phase& ex, const Phase& ey) {
  const double a1r = a[2 * idx].real(), a1i = a[2 * idx].imag(), a2r = a[2 * idx + 1].real(),
               a2i = a[2 * idx + 1].imag();
  const double p1r = a1r * ey.r - a1i * ey.i, p1i = a1r * ey.i + a1i * ey.r;
  const double p2r = a2r * ey.r + a2i * ey.i, p2i = a2i * ey.r - a2r * ey.i;
  const double fr = p1r + p2r, fi = p1i + p2i, gr = p1r - p2r, gi = p1i - p2i;
  return {fr * ex.r - fi * ex.i, fr * ex.i + fi * ex.r, gr * ex.i + gi * ex.r};
}

// sum kx Ix Zc, sum ky Iy Zc, sum k R Zs of the amplitudes a for W points
template <int W>
[[gnu::always_inline]] inline void sc_grad(const ScView& v, const Cd* a, const double* X, const double* Y,
                                           const double* z, double* gx, double* gy, double* gz) {
  double sx[W], sy[W], sz[W];
  for (int l = 0; l < W; ++l) sx[l] = 0.0, sy[l] = 0.0, sz[l] = 0.0;
  sc_run<W>(v, X, Y, z, true,
            [&](int l, int idx, double kx, double ky, double k, const Phase& ex, const Phase& ey, double zc,
                double zs) {
              const Pair p = pair_of(a, idx, ex, ey);
              sx[l] += kx * p.fi * zc;
              sy[l] += ky * p.gi * zc;
              sz[l] += k * p.fr * zs;
            });
  for (int l = 0; l < W; ++l) gx[l] = sx[l], gy[l] = sy[l], gz[l] = sz[l];
}

KELVO_WAVE_VARIANTS void sc_grad_block(const ScView& v, const Cd* a, const double* X, const double* Y,
                                       const double* z, double* gx, double* gy, double* gz) {
  sc_grad<kLanes>(v, a, X, Y, z, gx, gy, gz);
}

HosmVec sc_vec(const HOSM_SWD& o, double a, double b, double c) {
  return {static_cast<float>(a * o.cos_beta - b * o.sin_beta), static_cast<float>(a * o.sin_beta + b * o.cos_beta),
          static_cast<float>(c)};
}

HosmVec sc_grad_one(const HOSM_swd_2d& o, const Cd* a, float x, float y, float z) {
  const Frame f = frame_of(o);
  const double X = f.X(x, y), Y = f.Y(x, y), zz = z;
  double gx = 0, gy = 0, gz = 0;
  sc_grad<1>(sc_view(o), a, &X, &Y, &zz, &gx, &gy, &gz);
  return sc_vec(o, gx, gy, gz);
}

void sc_grad_points(const HOSM_swd_2d& o, const Cd* a, int n, const float* x, const float* y, const float* z,
                    float* out) {
  const ScView v = sc_view(o);
  points_in_blocks(
      frame_of(o), n, x, y, z, out,
      [&](const double* X, const double* Y, const double* zz, HosmVec* r) {
        double gx[kLanes], gy[kLanes], gz[kLanes];
        sc_grad_block(v, a, X, Y, zz, gx, gy, gz);
        for (int l = 0; l < kLanes; ++l) r[l] = sc_vec(o, gx[l], gy[l], gz[l]);
      },
      [&](float px, float py, float pz) { return sc_grad_one(o, a, px, py, pz); });
}

// sum R Zc (or sum R without depth factors), in double precision
float sc_value(const HOSM_swd_2d& o, const Cd* a, float x, float y, float z, bool depth) {
  const Frame f = frame_of(o);
  const double X = f.X(x, y), Y = f.Y(x, y), zz = z;
  double s = 0.0;
  sc_run<1>(sc_view(o), &X, &Y, &zz, depth,
            [&](int, int idx, double, double, double, const Phase& ex, const Phase& ey, double zc, double) {
              s += pair_of(a, idx, ex, ey).fr * zc;
            });
  return static_cast<float>(s);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Long-crested operations

void HOSM_swd_1d::build_depth_table() {
  lambda.assign(static_cast<std::size_t>(std::max(nx, 0)), 1.0);
  double T = 0.0;
  for (int j = 0; j < nx; ++j) {
    T = (tanh_dkd + T) / (1.0 + T * tanh_dkd);
    lambda[j] = (1.0 + T) / 2.0;
  }
}

float HOSM_swd_1d::phi(float x, float y, float z) const { return lc_value(*this, current_data(0), x, y, z, true); }
float HOSM_swd_1d::phi_t(float x, float y, float z) const { return lc_value(*this, current_data(1), x, y, z, true); }
float HOSM_swd_1d::elev(float x, float y) const { return lc_value(*this, current_data(2), x, y, 0.0f, false); }
float HOSM_swd_1d::elev_t(float x, float y) const { return lc_value(*this, current_data(3), x, y, 0.0f, false); }

HosmVec HOSM_swd_1d::grad_phi(float x, float y, float z) const { return lc_grad_one(*this, current_data(0), x, y, z); }
HosmVec HOSM_swd_1d::acc_euler(float x, float y, float z) const { return lc_grad_one(*this, current_data(1), x, y, z); }

void HOSM_swd_1d::grad_phi_points(int n, const float* x, const float* y, const float* z, float* out) const {
  lc_grad_points(*this, current_data(0), n, x, y, z, out);
}
void HOSM_swd_1d::acc_euler_points(int n, const float* x, const float* y, const float* z, float* out) const {
  lc_grad_points(*this, current_data(1), n, x, y, z, out);
}

HosmVec HOSM_swd_1d::grad_elev(float x, float y) const {
  const double X = frame_of(*this).X(x, y), z = 0.0;
  const Cd* a = current_data(2);
  double sx = 0.0;
  lc_run<1>(lc_view(*this), &X, &z, false, [&](int, int j, double kx, double er, double ei, double, double) {
    sx += kx * (a[j].real() * ei + a[j].imag() * er);
  });
  return {static_cast<float>(cos_beta * sx), static_cast<float>(sin_beta * sx), 0.0f};
}

float HOSM_swd_1d::pressure(float x, float y, float z) const {
  const double X = frame_of(*this).X(x, y), zz = z;
  const Cd *c = current_data(0), *ct = current_data(1);
  double pt = 0.0, sx = 0.0, sz = 0.0;
  lc_run<1>(lc_view(*this), &X, &zz, true, [&](int, int j, double kx, double er, double ei, double zc, double zs) {
    pt += (ct[j].real() * er - ct[j].imag() * ei) * zc;
    sx += kx * (c[j].real() * ei + c[j].imag() * er) * zc;
    sz += kx * (c[j].real() * er - c[j].imag() * ei) * zs;
  });
  const double u = cos_beta * sx, v = sin_beta * sx;
  return static_cast<float>(rho * (-pt - grav * zz - 0.5 * (u * u + v * v + sz * sz)));
}

// The sums of the first j modes, j = 1 .. nx_use, as rows of a comma-separated table after the
// point, the simulation time and the titles: velocity (solver axes), elevation and pressure
// rho (-(grav z + phi_t) - (u^2 + w^2) / 2), all in double precision.
void HOSM_swd_1d::convergence(float x, float y, float z, const std::string& file_name) const {
  const std::string name = detail::trimmed_name(file_name);
  const int u = GET_FREE_UNIT();
  fio::OpenSpec spec;
  spec.file = name, spec.status = "REPLACE", spec.action = "WRITE";
  if (fio::OPEN(u, spec) != 0) {
    detail::list_line(6, "HOSM_SWD::CONVERGENCE Not able create csv file:");
    detail::list_line(6, name);
    STOP_PROGRAM(0);
  }
  detail::text_line(u, "x = " + fio::fstr("(F0.9)", x));
  detail::text_line(u, "y = " + fio::fstr("(F0.9)", y));
  detail::text_line(u, "z = " + fio::fstr("(F0.9)", z));
  detail::text_line(u, "t = " + fio::fstr("(F0.9)", t_file - t0));
  detail::text_line(u, "jx,velx,vely,velz,elev,prs");
  const double X = frame_of(*this).X(x, y), zz = z;
  const Cd *c = current_data(0), *ct = current_data(1), *h = current_data(2);
  double su = 0.0, sw = 0.0, spt = 0.0, seta = 0.0;
  lc_run<1>(lc_view(*this), &X, &zz, true, [&](int, int j, double kx, double er, double ei, double zc, double zs) {
    su += kx * (c[j].real() * ei + c[j].imag() * er) * zc;
    sw += kx * (c[j].real() * er - c[j].imag() * ei) * zs;
    spt += (ct[j].real() * er - ct[j].imag() * ei) * zc;
    seta += h[j].real() * er - h[j].imag() * ei;
    const double p = rho * (-(grav * zz + spt) - 0.5 * (su * su + sw * sw));
    std::string row;
    for (const double v : {static_cast<double>(j + 1), cos_beta * su, sin_beta * su, sw, seta, p}) {
      if (!row.empty()) row += ',';
      row += fio::fstr("(F0.13)", v);
    }
    detail::text_line(u, row);
  });
  (void)fio::CLOSE(u);
}

// ---------------------------------------------------------------------------------------------
// Short-crested operations

void HOSM_swd_2d::convergence(float, float, float, const std::string&) const {
  detail::list_line(6, "HOSM_SWD_2d::CONVERGENCE Not yet implemented!");
  STOP_PROGRAM(0);
}

void HOSM_swd_2d::build_depth_table() {
  const std::size_t n = static_cast<std::size_t>(std::max(ny + 1, 0)) * static_cast<std::size_t>(std::max(nx + 1, 0));
  kappa.assign(n, 0.0), lambda.assign(n, 1.0);
  for (int i = 0; i <= nx; ++i)
    for (int m = 0; m <= ny; ++m) {
      const int idx = m + (ny + 1) * i;
      const double kx = i * dkx, ky = m * dky;
      kappa[idx] = std::sqrt(kx * kx + ky * ky);
      lambda[idx] = depth >= 0.0 ? (1.0 + std::tanh(kappa[idx] * depth)) / 2.0 : 1.0;
    }
}

float HOSM_swd_2d::phi(float x, float y, float z) const { return sc_value(*this, current_data(0), x, y, z, true); }
float HOSM_swd_2d::phi_t(float x, float y, float z) const { return sc_value(*this, current_data(1), x, y, z, true); }
float HOSM_swd_2d::elev(float x, float y) const { return sc_value(*this, current_data(2), x, y, 0.0f, false); }
float HOSM_swd_2d::elev_t(float x, float y) const { return sc_value(*this, current_data(3), x, y, 0.0f, false); }

HosmVec HOSM_swd_2d::grad_phi(float x, float y, float z) const { return sc_grad_one(*this, current_data(0), x, y, z); }
HosmVec HOSM_swd_2d::acc_euler(float x, float y, float z) const { return sc_grad_one(*this, current_data(1), x, y, z); }

void HOSM_swd_2d::grad_phi_points(int n, const float* x, const float* y, const float* z, float* out) const {
  sc_grad_points(*this, current_data(0), n, x, y, z, out);
}
void HOSM_swd_2d::acc_euler_points(int n, const float* x, const float* y, const float* z, float* out) const {
  sc_grad_points(*this, current_data(1), n, x, y, z, out);
}

HosmVec HOSM_swd_2d::grad_elev(float x, float y) const {
  const Frame f = frame_of(*this);
  const double X = f.X(x, y), Y = f.Y(x, y), z = 0.0;
  const Cd* a = current_data(2);
  double sx = 0.0, sy = 0.0;
  sc_run<1>(sc_view(*this), &X, &Y, &z, false,
            [&](int, int idx, double kx, double ky, double, const Phase& ex, const Phase& ey, double, double) {
              const Pair p = pair_of(a, idx, ex, ey);
              sx += kx * p.fi;
              sy += ky * p.gi;
            });
  HosmVec r = sc_vec(*this, sx, sy, 0.0);
  r[2] = 0.0f;
  return r;
}

float HOSM_swd_2d::pressure(float x, float y, float z) const {
  const Frame f = frame_of(*this);
  const double X = f.X(x, y), Y = f.Y(x, y), zz = z;
  const Cd *c = current_data(0), *ct = current_data(1);
  double pt = 0.0, sx = 0.0, sy = 0.0, sz = 0.0;
  sc_run<1>(sc_view(*this), &X, &Y, &zz, true,
            [&](int, int idx, double kx, double ky, double k, const Phase& ex, const Phase& ey, double zc, double zs) {
              pt += pair_of(ct, idx, ex, ey).fr * zc;
              const Pair p = pair_of(c, idx, ex, ey);
              sx += kx * p.fi * zc;
              sy += ky * p.gi * zc;
              sz += k * p.fr * zs;
            });
  const double u = sx * cos_beta - sy * sin_beta, v = sx * sin_beta + sy * cos_beta;
  return static_cast<float>(rho * (-pt - grav * zz - 0.5 * (u * u + v * v + sz * sz)));
}

}  // namespace kelvo::waves
