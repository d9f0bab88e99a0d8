/*
 * Evaluates the elevation, potential, velocity and acceleration of a sum of wave components at a
 * point, from one shared state, airy_state. The state is filled from a component list; for a new
 * time the ramp writes the working amplitudes and the update after it folds the time into complex
 * amplitudes, which the point functions read without changing. A point function names its
 * quantities by a bit mask, and airy_sums turns mask, depth and surface flag into one compiled
 * variant of the lane loop. A ramp without a following update leaves the point values as they
 * were.
 */
#include "waves/wave_airy.hpp"

#include <algorithm>
#include <cmath>

#include "waves/lin_sum.hpp"
#include "waves/ramp.hpp"
#include "waves/vmath.hpp"

namespace kelvo::waves {

AiryState airy_state;

namespace {

using detail::exp_f;
using detail::sincos_f;

// The quantities of a point sum, one bit each; a quantity's sum sits at its bit position.
enum AiryQuantity : unsigned {
  // The bit position is also the row in Acc::s and the slot in the output array: qU is bit 3,
  // airy_block adds it into s[3] and the callers read slot 3. Moving or adding a bit needs the
  // same change in those places and in kAiryQuantities.
  qEta = 1u << 0,
  qPhi = 1u << 1,
  qPhit = 1u << 2,
  qU = 1u << 3,
  qV = 1u << 4,
  qW = 1u << 5,
  qEx = 1u << 6,
  qEy = 1u << 7,
  qAx = 1u << 8,
  qAy = 1u << 9,
  qAz = 1u << 10,
};
constexpr int kAiryQuantities = 11;
// Quantities that vary with height. A mask without them skips the depth exponentials and takes the
// deep-water entry at any depth. The slopes are not in this set, and their deep-water form reads
// c_keta, which a finite-depth update does not fill, so slopes must be asked for together with a
// depth quantity, as iwave_surf_airy does.
constexpr unsigned kDepthQ = qPhi | qPhit | qU | qV | qW | qAx | qAy | qAz;

// Components per lane block; each lane sums on its own and the lanes are added in order.
constexpr int kLanes = 16;

// The pointers lead into the state arrays or, for the last partial block, into padded copies. In
// deep water tkd, is and ic are null for the full blocks and must not be read.
struct Lanes {  // from one block on; complex tables as (re, im) pairs
  const float *om, *k, *cb, *sb, *eta, *phi, *kphi, *keta, *tkd, *is, *ic;
};

struct alignas(64) Acc {
  float s[kAiryQuantities][kLanes] = {};
};

// One block of components at (x, y) with the depth factors at zs. Surf: the values on the mean
// level (finite depth: coth k d for the horizontal velocity and 1 for the vertical).
template <bool Fin, bool Surf, unsigned Want>
[[gnu::always_inline]] inline void airy_block(const Lanes& c, float x, float y, float zs, Acc& acc) {
  for (int l = 0; l < kLanes; ++l) {
    const float k = c.k[l], om = c.om[l], cb = c.cb[l], sb = c.sb[l];
    float er, ei;
    // er + i ei is e^{i k psi}; the stored amplitudes already carry the time, so re and im give
    // the two parts of the product at this point and time.
    sincos_f(k * (x * cb + y * sb), ei, er);
    auto re = [&](const float* t) { return t[2 * l] * er - t[2 * l + 1] * ei; };
    auto im = [&](const float* t) { return t[2 * l] * ei + t[2 * l + 1] * er; };
    float e = 1, C = 1, S = 1, K = 1;
    if constexpr ((Want & kDepthQ) != 0) {
      const float e1 = exp_f(k * zs);
      if constexpr (Fin) {
        // These are cosh and sinh of k(z + d) with e^{kd} / 2 taken out: e^{kz} plus or minus
        // e^{-kz - 2kd}. Between the bed and the mean level neither exponent is positive, so a
        // large kd cannot overflow. The factors is and ic must carry the same scaling.
        const float e2 = exp_f(-(k * zs) - c.tkd[l]);
        C = (e1 + e2) * c.is[l];
        S = (e1 - e2) * c.is[l];
        K = c.is[l] / c.ic[l];
      } else {
        e = e1;
      }
    }
    (void)e, (void)C, (void)S, (void)K, (void)om, (void)re, (void)im;
    if constexpr (Want & qEta) acc.s[0][l] += re(c.eta);
    if constexpr (Fin) {
      if constexpr (Want & qPhi) acc.s[1][l] += C * im(c.phi) / k;
      if constexpr (Want & qPhit) acc.s[2][l] -= om * C * re(c.phi) / k;
      if constexpr (Want & qU) acc.s[3][l] += cb * (Surf ? K : C) * re(c.phi);
      if constexpr (Want & qV) acc.s[4][l] += sb * (Surf ? K : C) * re(c.phi);
      if constexpr (Want & qW) acc.s[5][l] += (Surf ? 1.0f : S) * im(c.phi);
      // Since c_keta is not filled in finite depth, the slope is rebuilt from c_phi = a omega e^{i
      // theta} by dividing omega out again.
      if constexpr (Want & qEx) acc.s[6][l] -= cb * k * im(c.phi) / om;
      if constexpr (Want & qEy) acc.s[7][l] -= sb * k * im(c.phi) / om;
      if constexpr (Want & qAx) acc.s[8][l] += cb * om * C * im(c.phi);
      if constexpr (Want & qAy) acc.s[9][l] += sb * om * C * im(c.phi);
      if constexpr (Want & qAz) acc.s[10][l] -= om * S * re(c.phi);
    } else {
      if constexpr (Want & qPhi) acc.s[1][l] += e * re(c.phi);
      if constexpr (Want & qPhit) acc.s[2][l] -= e * re(c.eta);
      // The -i inside c_kphi makes its imaginary part the cosine term. With a = 0.02, omega = 2, k
      // = 4 and zero phase at z = 0, c_kphi is (0, -0.04) and u is 0.04 cos(beta), that is a omega
      // cos(beta).
      if constexpr (Want & qU) acc.s[3][l] -= cb * e * im(c.kphi);
      if constexpr (Want & qV) acc.s[4][l] -= sb * e * im(c.kphi);
      if constexpr (Want & qW) acc.s[5][l] += e * re(c.kphi);
      if constexpr (Want & qEx) acc.s[6][l] -= cb * im(c.keta);
      if constexpr (Want & qEy) acc.s[7][l] -= sb * im(c.keta);
      if constexpr (Want & qAx) acc.s[8][l] += cb * k * e * im(c.eta);
      if constexpr (Want & qAy) acc.s[9][l] += sb * k * e * im(c.eta);
      if constexpr (Want & qAz) acc.s[10][l] -= k * e * re(c.eta);
    }
  }
}

// airy_block is inlined into this function and so is compiled for the same instruction sets. With
// Fin, Surf and Want as template arguments, the lane loop has no run-time test of the mask.
template <bool Fin, bool Surf, unsigned Want>
KELVO_WAVE_VARIANTS void airy_entry(const detail::Prepared& pre, float x, float y, float zs,
                                    float (&out)[kAiryQuantities]) {
  const AiryState& s = airy_state;
  const int n = s.nwave;
  // A std::complex<float> array may be read as adjacent floats, real part first; hence the doubled
  // offsets below.
  auto table = [](const FArray<std::complex<float>, 1>& t) { return reinterpret_cast<const float*>(t.data()); };
  const float *eta = table(s.c_eta), *phi = table(s.c_phi), *kphi = table(s.c_kphi), *keta = table(s.c_keta);
  Acc acc;
  int j0 = 0;
  for (; j0 + kLanes <= n; j0 += kLanes) {
    const Lanes c{s.omega.data() + j0, s.wavenum.data() + j0, s.cos_beta.data() + j0, s.sin_beta.data() + j0,
                  eta + 2 * j0, phi + 2 * j0, kphi + 2 * j0, keta + 2 * j0,
                  Fin ? pre.two_kd.data() + j0 : nullptr, Fin ? pre.inv_sinh.data() + j0 : nullptr,
                  Fin ? pre.inv_cosh.data() + j0 : nullptr};
    airy_block<Fin, Surf, Want>(c, x, y, zs, acc);
  }
  if (j0 < n) {
    // the last components in a block of their own; the free lanes hold zero amplitudes with
    // factors that keep every value finite
    alignas(64) float om[kLanes], k[kLanes], cb[kLanes] = {}, sb[kLanes] = {}, te[2 * kLanes] = {},
                                             tp[2 * kLanes] = {}, tkp[2 * kLanes] = {}, tke[2 * kLanes] = {},
                                             tkd[kLanes] = {}, is[kLanes], ic[kLanes];
    std::fill(om, om + kLanes, 1.0f);
    std::fill(k, k + kLanes, 1.0f);
    std::fill(is, is + kLanes, 1.0f);
    std::fill(ic, ic + kLanes, 1.0f);
    // With n = 20 the full block ends at j0 = 16, so m = 4 and lanes 4 to 15 keep their fill
    // values. The ones in om, k and ic matter because these are divisors.
    const int m = n - j0;
    std::copy_n(s.omega.data() + j0, m, om);
    std::copy_n(s.wavenum.data() + j0, m, k);
    std::copy_n(s.cos_beta.data() + j0, m, cb);
    std::copy_n(s.sin_beta.data() + j0, m, sb);
    std::copy_n(eta + 2 * j0, 2 * m, te);
    std::copy_n(phi + 2 * j0, 2 * m, tp);
    std::copy_n(kphi + 2 * j0, 2 * m, tkp);
    std::copy_n(keta + 2 * j0, 2 * m, tke);
    if constexpr (Fin) {
      std::copy_n(pre.two_kd.data() + j0, m, tkd);
      std::copy_n(pre.inv_sinh.data() + j0, m, is);
      std::copy_n(pre.inv_cosh.data() + j0, m, ic);
    }
    airy_block<Fin, Surf, Want>(Lanes{om, k, cb, sb, te, tp, tkp, tke, tkd, is, ic}, x, y, zs, acc);
  }
  for (int q = 0; q < kAiryQuantities; ++q) {
    // The fixed order of addition keeps the rounding independent of the instruction set chosen at
    // start.
    float sum = 0;
    for (int l = 0; l < kLanes; ++l) sum += acc.s[q][l];
    out[q] = sum;
  }
}

// The sums of want at (x, y) and the height z of the point (surf: on the mean level).
template <unsigned Want, bool Surf = false>
void airy_sums(float x, float y, float z, float (&out)[kAiryQuantities]) {
  std::fill(out, out + kAiryQuantities, 0.0f);
  const AiryState& s = airy_state;
  if (s.nwave <= 0) return;
  const float d = detail::sea_depth();
  const float zs = Surf ? 0.0f : detail::depth_height(z);
  if (d > 0 && (Want & kDepthQ) != 0) {
    // The store lives on between calls and is separate for each thread, so concurrent point calls
    // do not share it.
    thread_local detail::Prepared store;
    const lin_components L{s.nwave, s.omega.data(), s.beta_rad.data(), s.amp_full.data(), s.phase_rad.data(),
                           s.wavenum.data()};
    airy_entry<true, Surf, Want>(detail::prepare(store, L, d), x, y, zs, out);
  } else {
    static const detail::Prepared none;
    airy_entry<false, Surf, Want>(none, x, y, zs, out);
  }
}

}  // namespace

void set_airy_components(const AiryComponents& c) {
  AiryState& s = airy_state;
  // The reset precedes the copies, so c must not refer to the arrays of airy_state itself: they
  // would be empty by the time they are read. A count of zero or less leaves empty arrays, and the
  // point functions then return zeros.
  s = AiryState();
  s.nwave = c.n;
  s.speed = c.speed;
  const int n = std::max(c.n, 0);
  auto take = [n](FArray<float, 1>& to, const FArray<float, 1>& from) {
    to.resize(n);
    std::copy_n(from.data(), n, to.data());
  };
  take(s.omega, c.omega);
  take(s.omega_e, c.omega_e);
  take(s.wavenum, c.wavenum);
  take(s.amp_full, c.amp);
  take(s.phase_rad, c.phase_rad);
  take(s.beta_rad, c.beta_rad);
  s.amp_full_set = true;
  s.amp.resize(n);
  s.cos_beta.resize(n);
  s.sin_beta.resize(n);
  for (int j = 1; j <= n; ++j) {
    s.cos_beta(j) = std::cos(s.beta_rad(j));
    s.sin_beta(j) = std::sin(s.beta_rad(j));
  }
  for (auto* t : {&s.c_eta, &s.c_phi, &s.c_keta, &s.c_kphi}) t->resize(n);
}

void iwave_update_airy(float t) {
  AiryState& s = airy_state;
  if (s.nwave <= 0 || s.amp.size() < static_cast<std::size_t>(s.nwave)) return;
  // The depth test decides the form of c_phi here, and airy_sums tests the depth again when it
  // reads it. If SEA_DEPTH changes between deep and finite, the update must run again before the
  // next point call.
  const bool finite = detail::sea_depth() > 0;
  for (int j = 1; j <= s.nwave; ++j) {
    const float th = s.phase_rad(j) - s.omega(j) * t;
    float sn, cs;
    sincos_f(th, sn, cs);
    const float a = s.amp(j), w = s.omega(j);
    const std::complex<float> e(a * cs, a * sn);
    s.c_eta(j) = e;
    if (finite) {
      s.c_phi(j) = std::complex<float>(w * e.real(), w * e.imag());
    } else {
      // Multiplying x + iy by -i gives y - ix, hence the swapped parts and the minus sign. Omega
      // must not be zero.
      s.c_phi(j) = std::complex<float>(e.imag() / w, -(e.real() / w));
      const float k = s.wavenum(j);
      s.c_keta(j) = std::complex<float>(k * e.real(), k * e.imag());
      s.c_kphi(j) = std::complex<float>(k * s.c_phi(j).real(), k * s.c_phi(j).imag());
    }
  }
}

void iwave_ramp_airy(int ismooth, float t, float t_ramp) {
  AiryState& s = airy_state;
  detail::apply_ramp(ismooth, t, t_ramp, s.amp_full, s.amp_full_set, s.amp);
}

int iwave_prelim_airy() { return 0; }

bool iwave_present_airy() { return airy_state.nwave > 0; }

float iwave_phi_airy(const float (&p)[3]) {
  float s[kAiryQuantities];
  airy_sums<qPhi>(p[0], p[1], p[2], s);
  return s[1];
}

// c_eta has the same form at any depth, so this mask needs neither the depth factors nor a height.
float iwave_elev_airy(float x, float y) {
  float s[kAiryQuantities];
  airy_sums<qEta>(x, y, 0.0f, s);
  return s[0];
}

float iwave_phit_airy(const float (&p)[3]) {
  float s[kAiryQuantities];
  airy_sums<qPhit>(p[0], p[1], p[2], s);
  return s[2];
}

// One pass shares the sines, cosines and exponentials between the four sums; separate calls for
// phit and velocity would compute them twice.
void iwave_dphidt_airy(const float (&p)[3], float& phit, float (&vel)[3]) {
  float s[kAiryQuantities];
  airy_sums<qPhit | qU | qV | qW>(p[0], p[1], p[2], s);
  phit = s[2], vel[0] = s[3], vel[1] = s[4], vel[2] = s[5];
}

void iwave_vel_airy(const float (&p)[3], float (&vel)[3]) {
  float s[kAiryQuantities];
  airy_sums<qU | qV | qW>(p[0], p[1], p[2], s);
  vel[0] = s[3], vel[1] = s[4], vel[2] = s[5];
}

void iwave_surf_airy(float x, float y, float& eta, float (&slope)[2], float (&vel)[3]) {
  float s[kAiryQuantities];
  airy_sums<qEta | qEx | qEy | qU | qV | qW, true>(x, y, 0.0f, s);
  eta = s[0], slope[0] = s[6], slope[1] = s[7], vel[0] = s[3], vel[1] = s[4], vel[2] = s[5];
}

// Differentiating in time brings a factor -i omega, so the horizontal parts use the sine term and
// the vertical part the negative cosine term.
void iwave_acc_airy(const float (&p)[3], float (&acc)[3]) {
  float s[kAiryQuantities];
  airy_sums<qAx | qAy | qAz>(p[0], p[1], p[2], s);
  acc[0] = s[8], acc[1] = s[9], acc[2] = s[10];
}

}  // namespace kelvo::waves
