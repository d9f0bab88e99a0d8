#pragma once
// Shared kernels of the panel-integral routines (vquadr in single precision, vquadr2 in
// double precision): the exact edge sums of the near class and the multipole series of the
// middle and far classes, written once for both precisions.
#include <array>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/rounded_pi.hpp"

namespace kelvo::setup {
struct PanelSet;
}

namespace kelvo::setup::detail {

// Index of the area moment M(p, q) in the stored order M00 M10 M20 M30 M40 M01 M11 M21 M31
// M02 M12 M22 M03 M13 M04 (0-based).
constexpr int moment_index(int p, int q) {
  constexpr int base[5] = {0, 5, 9, 12, 14};
  return base[q] + p;
}

// Arctangent on [-1, 1] by a rational approximation (error below 4e-7).
template <class T>
inline T atn(T w) {
  const T w2 = w * w;
  return w * ((T(0.24091198f) * w2 + T(3.7851121f)) * w2 + T(5.677072f)) /
         ((T(5.677285f) + w2) * w2 + T(5.677075f));
}

// Angle of the vector (den, num) with the rational arctangent, in (-pi, pi].
template <class T>
inline T angle_of(T num, T den) {
  const T sgn = num < T(0) ? T(-1) : T(1);
  if (std::fabs(num) > std::fabs(den)) return sgn * T(rounded_pi::kHalfPiLow) + atn(-den / num);
  T th = atn(num / den);
  if (den < T(0)) th += sgn * T(rounded_pi::kPi);
  return th;
}

// The twelve exact integrals over one flat quadrilateral (corners clockwise about +zeta,
// centroid at the origin) at the local point (x, y, z), by sums over its sides. eps: the
// distance below which the point counts as lying in the panel plane. underflow_rule: a
// corner distance whose square is below the smallest normal float is taken as 0.
template <class T>
inline void near_integrals(T x, T y, T z, const T xi[4], const T eta[4], const T d[4], T eps,
                           bool underflow_rule, T res[12]) {
  bool inplane = false;
  if (eps > std::fabs(z)) {
    z = eps;
    inplane = true;
  }
  T X[4], Y[4], p[4], R[4];
  for (int k = 0; k < 4; ++k) {
    X[k] = x - xi[k];
    Y[k] = y - eta[k];
    p[k] = z * z + X[k] * X[k];
    const T r2 = p[k] + Y[k] * Y[k];
    R[k] = (underflow_rule && r2 < T(FLT_MIN)) ? T(0) : std::sqrt(r2);
  }
  T Om = 0, S0 = 0, Sa = 0, Sh = 0, So = 0, Sv = 0, Sm = 0, Sk = 0, Sl = 0, Sj = 0, Sg = 0, Sf = 0;
  for (int k = 0; k < 4; ++k) {
    if (!(d[k] > T(1e-6f))) continue;
    const int a = k, b = (k + 1) & 3;
    const T Dxi = xi[b] - xi[a], Deta = eta[b] - eta[a];
    const T cs = Dxi / d[k], sn = Deta / d[k];
    const T sa = X[a] * cs + Y[a] * sn;
    const T sb = X[b] * cs + Y[b] * sn;
    const T h = X[a] * sn - Y[a] * cs;
    const T q = h * h + z * z;
    const T rs = R[a] + R[b];
    const T L = (rs - d[k] > T(1e-12f)) ? std::log((rs + d[k]) / (rs - d[k])) : T(0);
    const T dR = R[b] - R[a];
    const T dR3 = R[b] * R[b] * R[b] - R[a] * R[a] * R[a];
    const T J1 = (R[a] * sa + (R[a] * R[a] - sa * sa) * L - sb * R[b]) / T(2);
    const T J2 = J1 - q * L;
    const T J3 = dR3 / T(3) - q * dR;
    const T Dq = cs * h, Cq = -sn * h;
    const T E1 = cs * dR + L * Cq;
    const T E2 = sn * dR + L * Dq;
    const T F1 = T(3) * (sn * dR * Dq * Dq + Dq * J2 * sn * sn) + L * Dq * Dq * Dq + sn * sn * sn * J3;
    const T F2 = T(3) * (cs * dR * Cq * Cq + Cq * J2 * cs * cs) + L * Cq * Cq * Cq + cs * cs * cs * J3;
    const T F3 = L * Cq * Dq * Dq + (T(2) * sn * Cq * Dq + cs * Dq * Dq) * dR + cs * sn * sn * J3 +
                 (sn * sn * Cq + T(2) * Dq * sn * cs) * J2;
    const T F4 = L * Dq * Cq * Cq + (T(2) * cs * Cq * Dq + sn * Cq * Cq) * dR + sn * cs * cs * J3 +
                 (cs * cs * Dq + T(2) * Cq * sn * cs) * J2;
    const T Ua = p[a] * Deta - X[a] * Y[a] * Dxi;
    const T Ub = p[b] * Deta - X[b] * Y[b] * Dxi;
    const T Va = z * R[a] * Dxi;
    const T Vb = z * R[b] * Dxi;
    const T num = Ua * Vb - Ub * Va;
    const T den = Ua * Ub + Va * Vb;
    Om += angle_of(num, den);
    S0 += h * L;
    Sa += J1 * sn;
    Sh += J1 * cs;
    So += (T(0.3333333f) * cs * dR3 - h * J1 * sn) * cs;
    Sv += F2 * sn - F4 * cs;
    Sm += F3 * sn - F1 * cs;
    Sk += L * cs;
    Sl += L * sn;
    Sj += (h * L * sn - dR * cs) * cs;
    Sg += sn * E1;
    Sf += cs * E2;
  }
  const T I = S0 - z * Om;
  const T I_eta = Sh + y * I;
  const T I_xi = x * I - Sa;
  res[0] = I;
  res[1] = I_xi;
  res[2] = I_eta;
  res[5] = x * Sh + So + y * I_xi;
  res[3] = -((Sg + I) * z * z + Sv) / T(3) - x * x * I + T(2) * x * I_xi;
  res[4] = -((I - Sf) * z * z + Sm) / T(3) - y * y * I + T(2) * y * I_eta;
  if (inplane) {
    for (int c = 6; c < 12; ++c) res[c] = T(0);
    return;
  }
  const T D = Om;
  const T D_xi = Sl * z + Om * x;
  const T D_eta = Om * y - Sk * z;
  res[6] = D;
  res[7] = D_xi;
  res[8] = D_eta;
  res[11] = (D_xi - Om * x) * y + x * D_eta + Sj * z;
  res[9] = z * (Sg + I) - Om * x * x + T(2) * x * D_xi;
  res[10] = z * (I - Sf) - Om * y * y + T(2) * y * D_eta;
}

// Second-order multipole series of the twelve integrals (far class). M: the 15 moments.
template <class T, class MomentAt>
inline void far_series(T x, T y, T z, const MomentAt& M, T res[12]) {
  constexpr int ab[6][2] = {{0, 0}, {1, 0}, {0, 1}, {2, 0}, {0, 2}, {1, 1}};
  const T r2 = x * x + y * y + z * z;
  const T ir2 = T(1) / r2;
  const T ir1 = std::sqrt(ir2);
  const T ir3 = ir1 * ir2, ir5 = ir3 * ir2, ir7 = ir5 * ir2;
  for (int n = 0; n < 6; ++n) {
    const int a = ab[n][0], b = ab[n][1];
    const T B0 = M(a, b), Bx = M(a + 1, b), By = M(a, b + 1);
    const T Bxx = M(a + 2, b), Byy = M(a, b + 2), Bxy = M(a + 1, b + 1);
    const T T1 = x * Bx + y * By - (Bxx + Byy) / T(2);
    const T T2 = x * y * Bxy + (x * x * Bxx + y * y * Byy) / T(2);
    res[n] = B0 * ir1 + T1 * ir3 + T(3) * T2 * ir5;
    res[n + 6] = z * (B0 * ir3 + T(3) * T1 * ir5 + T(15) * T2 * ir7);
  }
}

// Fourth-order series of columns 1 and 7 of the middle class into res[0] and res[6].
template <class T, class MomentAt>
inline void mid_columns(T x, T y, T z, const MomentAt& M, T res[12]) {
  const T k6 = T(0.16667f), k24 = T(0.041667f);
  const T r2 = x * x + y * y + z * z;
  const T ir2 = T(1) / r2;
  const T ir1 = std::sqrt(ir2);
  const T ir3 = ir1 * ir2, ir5 = ir3 * ir2, ir7 = ir5 * ir2, ir9 = ir7 * ir2, ir11 = ir9 * ir2;
  const T T1 = x * M(1, 0) + y * M(0, 1) - (M(2, 0) + M(0, 2)) / T(2);
  const T T2 = x * y * M(1, 1) + (x * x * M(2, 0) + y * y * M(0, 2)) / T(2) -
               (x * (M(3, 0) + M(1, 2)) + y * (M(2, 1) + M(0, 3))) / T(2) + (M(4, 0) + M(0, 4)) / T(8) +
               M(2, 2) / T(4);
  const T T3 = (x * x * x * M(3, 0) + y * y * y * M(0, 3)) * k6 + (x * x * y * M(2, 1) + x * y * y * M(1, 2)) / T(2) -
               (x * x * (M(4, 0) + M(2, 2)) + y * y * (M(2, 2) + M(0, 4))) / T(4) - x * y * (M(3, 1) + M(1, 3)) / T(2);
  const T T4 = (x * x * x * x * M(4, 0) + y * y * y * y * M(0, 4)) * k24 +
               (x * x * x * y * M(3, 1) + x * y * y * y * M(1, 3)) * k6 + x * x * y * y * M(2, 2) / T(4);
  res[0] = M(0, 0) * ir1 + T1 * ir3 + T(3) * T2 * ir5 + T(15) * T3 * ir7 + T(105) * T4 * ir9;
  res[6] = z * (M(0, 0) * ir3 + T(3) * T1 * ir5 + T(15) * T2 * ir7 + T(105) * T3 * ir9 + T(945) * T4 * ir11);
}

// The middle class: columns 1 and 7 to fourth order, the other ten as in the far class.
template <class T, class MomentAt>
inline void mid_series(T x, T y, T z, const MomentAt& M, T res[12]) {
  far_series(x, y, z, M, res);
  mid_columns(x, y, z, M, res);
}

// Gather weights of the three stencil positions along one direction: value, slope and half
// curvature at the panel centroid of the piece P_i(t) (i = 1 rising, 2 middle, 3 falling).
inline constexpr float gw[3] = {1.0f, 6.0f, 1.0f};
inline constexpr float gd[3] = {4.0f, 0.0f, -4.0f};
inline constexpr float gq[3] = {4.0f, -8.0f, 4.0f};

// Writes one list-directed line of texts to the listing and stops the run.
[[noreturn]] void stop_with_lines(int lis, std::string_view a, std::string_view b = {});
// Runs `lines` (writes to the listing) as the only writer of the listing among the threads
// of a parallel assembly. `lines` must not throw; a stop follows after it has returned.
void write_listing(const std::function<void()>& lines);

// Writes the lines of a failed panel integration (the routine, the four corners and the field
// point) to the listing and stops the run.
[[noreturn]] void integration_failure(int lis, const char* routine, const std::array<std::array<double, 3>, 4>& P,
                                      const std::array<double, 3>& xf);

// ---------------------------------------------------------------------------------------------
// The lane loops (block kernels of vquadr, the slot pass, the gather of geticv) are compiled
// for AVX-512, AVX2 and the baseline instruction set, the variant chosen at load time from the
// processor. With -ffp-contract=off and elementwise IEEE operations only (no sums across
// lanes, no reciprocal estimates), all variants give the same bits: the choice changes the
// speed only.
#define KELVO_LANE_VARIANTS __attribute__((target_clones("avx512f", "avx2", "default")))

// Block kernels of vquadr. The near and middle classes are gathered from their slot lists in
// blocks of kBlockLanes lanes (structure of arrays), computed branch-free over the lanes and
// scattered back. Every operation is an elementwise IEEE operation and no value is summed
// across lanes, so every lane's result depends on its own inputs alone: the same panel and
// point give the same bits at any position of a list, in a full or a partial block, and in
// each instruction-set variant of the kernels. Lanes whose result is discarded (a skipped
// side, the untaken arm of a select, the padding of a partial block) compute on safe operands
// so that no floating-point exception is raised.
inline constexpr int kBlockLanes = 16;

struct NearBlock {
  alignas(64) float x[kBlockLanes], y[kBlockLanes], z[kBlockLanes];  // local field point
  alignas(64) float area[kBlockLanes];                                 // M00
  alignas(64) float xi[4][kBlockLanes], eta[4][kBlockLanes], d[4][kBlockLanes];
  alignas(64) float res[12][kBlockLanes];  // out: the twelve integrals
};
// The twelve near-class integrals of every lane (as near_integrals with the underflow rule).
void near_block(NearBlock& b);

struct MidBlock {
  alignas(64) float x[kBlockLanes], y[kBlockLanes], z[kBlockLanes];
  alignas(64) float m[15][kBlockLanes];                     // moments in grid order
  alignas(64) float col1[kBlockLanes], col7[kBlockLanes];  // out
};
// Columns 1 and 7 of the middle class of every lane (as mid_columns).
void mid_block(MidBlock& b);

// The near class (all twelve columns) and the middle class (columns 1 and 7) of the slots of
// list[0..count-1] (0-based slots) at the local points lx, ly, lz, into out (column c of slot
// i at out[c * ld + i]).
void near_class(const float* lx, const float* ly, const float* lz, const PanelSet& ps, const int* list, int count,
                float* out, std::size_t ld);
void mid_class(const float* lx, const float* ly, const float* lz, const PanelSet& ps, const int* list, int count,
               float* out, std::size_t ld);

// c ? a : b by bit masks. The lane loops take their choices through it: a conditional
// expression may be compiled as a branch (the compiler moves work into its arms or threads a
// known arm through later choices), which keeps a loop from vectorising.
inline float select_f(bool c, float a, float b) {
  const std::uint32_t m = 0u - static_cast<std::uint32_t>(c);
  return std::bit_cast<float>((std::bit_cast<std::uint32_t>(a) & m) | (std::bit_cast<std::uint32_t>(b) & ~m));
}

// Natural logarithm of a positive finite float (normal or subnormal), branch-free so that lane
// loops vectorise: the exponent and mantissa m in [0.5, 1) from the bits, m taken to
// [sqrt(1/2), sqrt(2)) and t = m - 1, then ln(1 + t) = t - t^2 / 2 + t^3 P(t) with a degree-8
// minimax polynomial P and ln 2 split into 0.693359375 - 2.12194440e-4 (about 1 ulp).
inline float log_f(float x) {
  const bool sub = x < FLT_MIN;
  const float xs = x * select_f(sub, 33554432.0f, 1.0f);  // 2^25 brings a subnormal to the normal range
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(xs);
  const float m = std::bit_cast<float>((bits & 0x007fffffu) | 0x3f000000u);
  const bool low = m < 0.70710678f;
  const int e = static_cast<int>(bits >> 23) - 126 - 25 * static_cast<int>(sub) - static_cast<int>(low);
  const float t = (m - 1.0f) + select_f(low, m, 0.0f);  // 2m - 1 or m - 1, both exact
  const float t2 = t * t;
  float y = ((((((((7.0376836292e-2f * t - 1.1514610310e-1f) * t + 1.1676998740e-1f) * t - 1.2420140846e-1f) * t +
                 1.4249322787e-1f) * t - 1.6668057665e-1f) * t + 2.0000714765e-1f) * t - 2.4999993993e-1f) * t +
             3.3333331174e-1f) * t * t2;
  const float fe = static_cast<float>(e);
  y += -2.12194440e-4f * fe;
  y += -0.5f * t2;
  float r = t + y;
  r += 0.693359375f * fe;
  return r;
}

// angle_of with selects instead of branches (the same value for the same operands); the
// quotient's divisor is 1 when num and den are both 0, which gives the angle 0.
inline float angle_sel(float num, float den) {
  const float sgn = select_f(num < 0.0f, -1.0f, 1.0f);
  const bool steep = std::fabs(num) > std::fabs(den);
  const float a = select_f(steep, -den, num);
  const float b0 = select_f(steep, num, den);
  const float b = select_f(b0 == 0.0f, 1.0f, b0);
  const float th = atn(a / b);
  const float corr = select_f(steep, sgn * rounded_pi::kHalfPiLow, select_f(den < 0.0f, sgn * rounded_pi::kPi, 0.0f));
  return corr + th;
}

}  // namespace kelvo::setup::detail
