#include "waves/lin_sum.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "waves/vmath.hpp"
#include "waves/wave_inputs.hpp"

namespace kelvo::waves::detail {
namespace {

// Components per lane block; each lane keeps its own partial sums, added up in lane order at
// the end, so a point's sums do not depend on where or in which thread it is computed.
constexpr int kLanes = 16;

constexpr unsigned kDepthQuantities = kPhit | kU | kV | kW | kGx | kGy | kGz | kAx | kAy | kAz | kUA | kVA | kWA;

bool same_bits(const std::vector<float>& key, const float* v, int n) {
  return key.size() == static_cast<std::size_t>(n) &&
         (n == 0 || std::memcmp(key.data(), v, sizeof(float) * static_cast<std::size_t>(n)) == 0);
}

struct Lanes {  // component arrays from one lane block on
  const float *om, *a, *ph, *k, *cb, *sb, *tkd, *is, *ic;
};

struct alignas(64) Acc {
  float s[kQuantities][kLanes];  // only the rows of the wanted quantities are set and read
};

// One component's share of each wanted quantity at p, into t[position of the quantity's bit]
// (a share the sums take away is given negated: x - y is x + (-y), bit for bit). Component c of
// the lane arrays: om, a, ph, k, cb, sb and, at finite depth, tkd, is, ic.
template <Form F, bool Fin, unsigned Want>
[[gnu::always_inline]] inline void component_terms(const Lanes& c, int l, const SumPoint& p, float (&t)[kQuantities]) {
  const float cb = c.cb[l], sb = c.sb[l], k = c.k[l], a = c.a[l], om = c.om[l];
  float ce, se, co, so;     // C and S of the quantities even and odd in y
  float ce2 = 0, se2 = 0;   // split form: the antisymmetric C and S of the even quantities
  float co2 = 0, so2 = 0;   // and of the odd ones
  if constexpr (F == Form::full) {
    const float th = (k * (p.x * cb + p.y * sb) - c.om[l] * p.t) + c.ph[l];
    float s, cc;
    sincos_f(th, s, cc);
    ce = co = cc;
    se = so = s;
  } else {
    const float thx = (k * p.x * cb - om * p.t) + c.ph[l];
    const float thy = k * p.y * sb;
    float sx, cx, sy, cy;
    sincos_f(thx, sx, cx);
    sincos_f(thy, sy, cy);
    const float cc = cx * cy, sc = sx * cy, ss = -(sx * sy), cs = cx * sy;
    if constexpr (F == Form::antisymmetric) {
      ce = ss, se = cs, co = cc, so = sc;
    } else {
      ce = cc, se = sc, co = ss, so = cs;
      ce2 = ss, se2 = cs, co2 = cc, so2 = sc;
    }
  }
  float ch = 1, sh = 1, ct = 1, st = 1;
  if constexpr ((Want & kDepthQuantities) != 0) {
    const float e1 = exp_f(k * p.zs);
    if constexpr (Fin) {
      const float e2 = exp_f(-(k * p.zs) - c.tkd[l]);
      const float sum = e1 + e2, dif = e1 - e2;
      ch = sum * c.is[l];
      sh = dif * c.is[l];
      ct = sum * c.ic[l];
      st = dif * c.ic[l];
    } else {
      ch = sh = ct = st = e1;
    }
  }
  (void)ce2, (void)se2, (void)co2, (void)so2, (void)ct, (void)st, (void)ch, (void)sh, (void)om;
  if constexpr (Want & kEta) t[0] = a * ce;
  if constexpr (Want & kPhit) t[1] = -(a * ct * ce);
  if constexpr (Want & kU) t[2] = om * a * ch * cb * ce;
  if constexpr (Want & kV) t[3] = om * a * ch * sb * co;
  if constexpr (Want & kW) t[4] = om * a * sh * se;
  if constexpr (Want & kEx) t[5] = -(a * k * cb * se);
  if constexpr (Want & kEy) t[6] = -(a * k * sb * so);
  if constexpr (Want & kGx) t[7] = a * k * ct * cb * se;
  if constexpr (Want & kGy) t[8] = a * k * ct * sb * so;
  if constexpr (Want & kGz) t[9] = -(a * k * st * ce);
  if constexpr (Want & kAx) t[10] = om * om * a * ch * cb * se;
  if constexpr (Want & kAy) t[11] = om * om * a * ch * sb * so;
  if constexpr (Want & kAz) t[12] = -(om * om * a * sh * ce);
  if constexpr (Want & kExA) t[13] = -(a * k * cb * se2);
  if constexpr (Want & kEyA) t[14] = -(a * k * sb * so2);
  if constexpr (Want & kUA) t[15] = om * a * ch * cb * ce2;
  if constexpr (Want & kVA) t[16] = om * a * ch * sb * co2;
  if constexpr (Want & kWA) t[17] = om * a * sh * se2;
}

// Adds the components of lanes 0 .. lanes - 1 to their partial sums.
template <Form F, bool Fin, unsigned Want>
[[gnu::always_inline]] inline void block(const Lanes& c, const SumPoint& p, Acc& acc, int lanes = kLanes) {
  for (int l = 0; l < lanes; ++l) {
    float t[kQuantities];
    component_terms<F, Fin, Want>(c, l, p, t);
    for (int q = 0; q < kQuantities; ++q)
      if (((Want >> q) & 1u) != 0) acc.s[q][l] += t[q];
  }
}

template <Form F, bool Fin, unsigned Want>
KELVO_WAVE_VARIANTS void sum_entry(const lin_components& L, const Prepared& pre, const SumPoint& p,
                                   float (&out)[kQuantities]) {
  Acc acc;
  for (int q = 0; q < kQuantities; ++q)
    if (((Want >> q) & 1u) != 0) std::fill(acc.s[q], acc.s[q] + kLanes, 0.0f);
  const int n = L.n;
  const float* tkd = Fin ? pre.two_kd.data() : nullptr;
  const float* is = Fin ? pre.inv_sinh.data() : nullptr;
  const float* ic = Fin ? pre.inv_cosh.data() : nullptr;
  int j0 = 0;
  for (; j0 + kLanes <= n; j0 += kLanes) {
    const Lanes c{L.omega + j0, L.amp + j0, L.phase_rad + j0, L.wavenum + j0, pre.cos_beta.data() + j0,
                  pre.sin_beta.data() + j0, Fin ? tkd + j0 : nullptr, Fin ? is + j0 : nullptr,
                  Fin ? ic + j0 : nullptr};
    block<F, Fin, Want>(c, p, acc);
  }
  if (j0 < n) {
    // The last components in a block of their own, in the lanes of their own: a lane without a
    // component would add zeros only (every partial sum is +0 or a nonzero number, never -0,
    // and x + 0 is x), so it is left out.
    const Lanes c{L.omega + j0, L.amp + j0, L.phase_rad + j0, L.wavenum + j0, pre.cos_beta.data() + j0,
                  pre.sin_beta.data() + j0, Fin ? tkd + j0 : nullptr, Fin ? is + j0 : nullptr,
                  Fin ? ic + j0 : nullptr};
    block<F, Fin, Want>(c, p, acc, n - j0);
  }
  // the lanes that took a component (the others hold +0, which adds nothing)
  const int used = std::min(n, kLanes);
  for (int q = 0; q < kQuantities; ++q) {
    if (((Want >> q) & 1u) == 0) continue;  // left at the 0 of lin_sum
    float s = 0;
    for (int l = 0; l < used; ++l) s += acc.s[q][l];
    out[q] = s;
  }
}

// sum_entry at each of the m points p, out[i] for p[i]: the points of a batch side by side in
// the lanes (a batch of kLanes points, the free lanes of the last one holding copies of its first
// point), each point's partial sums formed as sum_entry forms them (lane l of a point takes the
// components l, l + kLanes, ... in turn, the lanes are then added in their order), so that every
// point gets the bits of its own sum_entry.
template <Form F, bool Fin, unsigned Want>
KELVO_WAVE_VARIANTS void sum_points(const lin_components& L, const Prepared& pre, const SumPoint* p, int m,
                                    float (*out)[kQuantities]) {
  const int n = L.n;
  const int used = std::min(n, kLanes);
  const Lanes c{L.omega, L.amp, L.phase_rad, L.wavenum, pre.cos_beta.data(), pre.sin_beta.data(),
                Fin ? pre.two_kd.data() : nullptr, Fin ? pre.inv_sinh.data() : nullptr,
                Fin ? pre.inv_cosh.data() : nullptr};
  constexpr auto wanted = [](int q) { return ((Want >> q) & 1u) != 0; };
  for (int i0 = 0; i0 < m; i0 += kLanes) {
    const int np = std::min(kLanes, m - i0);
    alignas(64) float px[kLanes], py[kLanes], pz[kLanes], pt[kLanes];
    for (int i = 0; i < kLanes; ++i) {
      const SumPoint& b = p[i0 + (i < np ? i : 0)];
      px[i] = b.x, py[i] = b.y, pz[i] = b.zs, pt[i] = b.t;
    }
    Acc sum, lane;
    for (int q = 0; q < kQuantities; ++q)
      if (wanted(q)) std::fill(sum.s[q], sum.s[q] + kLanes, 0.0f);
    for (int l = 0; l < used; ++l) {
      for (int q = 0; q < kQuantities; ++q)
        if (wanted(q)) std::fill(lane.s[q], lane.s[q] + kLanes, 0.0f);
      for (int j = l; j < n; j += kLanes)
        for (int i = 0; i < kLanes; ++i) {
          float t[kQuantities];
          component_terms<F, Fin, Want>(c, j, SumPoint{px[i], py[i], pz[i], pt[i]}, t);
          [&]<std::size_t... Q>(std::index_sequence<Q...>) {
            ((wanted(static_cast<int>(Q)) ? (void)(lane.s[Q][i] += t[Q]) : (void)0), ...);
          }(std::make_index_sequence<kQuantities>{});
        }
      for (int q = 0; q < kQuantities; ++q)
        if (wanted(q))
          for (int i = 0; i < kLanes; ++i) sum.s[q][i] += lane.s[q][i];
    }
    for (int i = 0; i < np; ++i)
      for (int q = 0; q < kQuantities; ++q) out[i0 + i][q] = wanted(q) ? sum.s[q][i] : 0.0f;
  }
}

template <unsigned Want, bool Fin>
void by_form(Form form, const lin_components& L, const Prepared& pre, const SumPoint& p, float (&out)[kQuantities]) {
  switch (form) {
    case Form::full: return sum_entry<Form::full, Fin, Want>(L, pre, p, out);
    case Form::antisymmetric: return sum_entry<Form::antisymmetric, Fin, Want>(L, pre, p, out);
    case Form::split:
      if constexpr ((Want & (kExA | kEyA | kUA | kVA | kWA)) != 0) return sum_entry<Form::split, Fin, Want>(L, pre, p, out);
      [[fallthrough]];
    case Form::symmetric: return sum_entry<Form::symmetric, Fin, Want>(L, pre, p, out);
  }
}

template <unsigned Want>
void by_depth(Form form, const lin_components& L, const Prepared& pre, float d, const SumPoint& p,
              float (&out)[kQuantities]) {
  if constexpr ((Want & kDepthQuantities) != 0) {
    if (d > 0) return by_form<Want, true>(form, L, pre, p, out);
  }
  by_form<Want, false>(form, L, pre, p, out);
}

}  // namespace

const Prepared& prepare(Prepared& pre, const lin_components& L, float d) {
  const int n = std::max(L.n, 0);
  if (!same_bits(pre.beta_key, L.beta_rad, n)) {
    pre.beta_key.assign(L.beta_rad, L.beta_rad + n);
    pre.cos_beta.resize(static_cast<std::size_t>(n));
    pre.sin_beta.resize(static_cast<std::size_t>(n));
    for (int j = 0; j < n; ++j) sincos_f(L.beta_rad[j], pre.sin_beta[j], pre.cos_beta[j]);
  }
  if (d > 0 && (pre.depth_key != d || !same_bits(pre.k_key, L.wavenum, n))) {
    pre.k_key.assign(L.wavenum, L.wavenum + n);
    pre.depth_key = d;
    pre.two_kd.resize(static_cast<std::size_t>(n));
    pre.inv_sinh.resize(static_cast<std::size_t>(n));
    pre.inv_cosh.resize(static_cast<std::size_t>(n));
    for (int j = 0; j < n; ++j) {
      const float kd = L.wavenum[j] * d;
      const float q = exp_f(-2.0f * kd);
      pre.two_kd[j] = 2.0f * kd;
      pre.inv_sinh[j] = 1.0f / (1.0f - q);
      pre.inv_cosh[j] = 1.0f / (1.0f + q);
    }
  }
  return pre;
}

void lin_sum(Form form, unsigned want, const lin_components& L, const Prepared& pre, float d, const SumPoint& p,
             float (&out)[kQuantities]) {
  std::fill(out, out + kQuantities, 0.0f);
  if (L.n <= 0) return;
  switch (want) {
    case kEta: return by_depth<kEta>(form, L, pre, d, p, out);
    case kU | kV | kW: return by_depth<kU | kV | kW>(form, L, pre, d, p, out);
    case kU | kV | kW | kUA | kVA | kWA: return by_depth<kU | kV | kW | kUA | kVA | kWA>(form, L, pre, d, p, out);
    case kPhit | kU | kV | kW: return by_depth<kPhit | kU | kV | kW>(form, L, pre, d, p, out);
    case kEta | kU | kV | kW: return by_depth<kEta | kU | kV | kW>(form, L, pre, d, p, out);
    case kEx | kEy: return by_depth<kEx | kEy>(form, L, pre, d, p, out);
    case kEx | kEy | kExA | kEyA: return by_depth<kEx | kEy | kExA | kEyA>(form, L, pre, d, p, out);
    case kGx | kGy | kGz: return by_depth<kGx | kGy | kGz>(form, L, pre, d, p, out);
    case kAx | kAy | kAz: return by_depth<kAx | kAy | kAz>(form, L, pre, d, p, out);
    default: std::abort();  // every kernel asks for one of the sets above
  }
}

void lin_sum_points(Form form, unsigned want, const lin_components& L, const Prepared& pre, float d,
                    std::span<const SumPoint> p, float (*out)[kQuantities]) {
  const int m = static_cast<int>(p.size());
  if (L.n > 0 && d <= 0) {
    if (form == Form::full && want == (kPhit | kU | kV | kW))
      return sum_points<Form::full, false, kPhit | kU | kV | kW>(L, pre, p.data(), m, out);
    if (form == Form::split && want == (kU | kV | kW | kUA | kVA | kWA))
      return sum_points<Form::split, false, kU | kV | kW | kUA | kVA | kWA>(L, pre, p.data(), m, out);
  }
  if (L.n > 0 && d > 0) {
    if (form == Form::full && want == (kPhit | kU | kV | kW))
      return sum_points<Form::full, true, kPhit | kU | kV | kW>(L, pre, p.data(), m, out);
    if (form == Form::split && want == (kU | kV | kW | kUA | kVA | kWA))
      return sum_points<Form::split, true, kU | kV | kW | kUA | kVA | kWA>(L, pre, p.data(), m, out);
  }
  for (int i = 0; i < m; ++i) lin_sum(form, want, L, pre, d, p[static_cast<std::size_t>(i)], out[i]);
}

void sums_at(Prepared& store, Form form, unsigned want, const lin_components& L, float x, float y, float z, float t,
             float (&out)[kQuantities]) {
  const float d = sea_depth();
  lin_sum(form, want, L, prepare(store, L, d), d, SumPoint{x, y, depth_height(z), t}, out);
}

float depth_height(float z) { return (sea_module.WAVE_Z && z > 0.0f) ? 0.0f : z; }

float sea_depth() { return sea_module.SEA_DEPTH; }

}  // namespace kelvo::waves::detail
