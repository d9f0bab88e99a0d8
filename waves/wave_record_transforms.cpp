/*
 * Turns an equally spaced wave-elevation record into sinusoidal components and rebuilds time
 * series from them for comparison. A record is tapered, padded with zeros and passed to either the
 * discrete or the general Fourier transform, and the resulting amplitudes are reduced to sea-state
 * statistics. Both transforms send their cosine and sine coefficients through finish_component, so
 * amplitude, phase and wave number follow the same conventions. The taper ratio given to a
 * transform must be the one used for the window, because the coefficients are divided by a factor
 * that depends on it.
 */
#include "waves/wave_record_transforms.hpp"

#include <cmath>
#include <vector>

#include "platform/rounded_pi.hpp"
#include "waves/dispersion.hpp"
#include "waves/wave_inputs.hpp"

namespace kelvo::waves {

// Written by the window, the discrete transform and the statistics, but not read back by these
// routines. A discrete transform that returns early leaves offset at its earlier value.
AiryTransformState airy_transform_state;

namespace {

// 2 pi and pi as single-precision values carried in double.
constexpr double kTwoPiF = double{rounded_pi::kTwoPi};
constexpr double kPiF = double{rounded_pi::kPi};

// The coefficient divisor of the window of ratio r.
double window_divisor(float r) { return 1.0 - 0.625 * static_cast<double>(r); }

// Fills component j from its cosine and sine coefficients: amplitude, wave number and the phase
// moved to the origin of the wave frame (s = x0 cos(beta) + y0 sin(beta)).
void finish_component(AiryComponentSet& out, int j, double omega, double a_cos, double b_sin, float g, float alength,
                      double s) {
  // a cos(wt) + b sin(wt) equals A cos(wt - phi) with phi = atan2(b, a). A negative angle is moved
  // up by a full turn: a = 0, b = -1 gives -pi/2, stored as 3 pi/2.
  double phi = std::atan2(b_sin, a_cos);
  if (phi < 0) phi += kTwoPiF;
  // The deep-water wave number stands when SEA_DEPTH is 0 or less; otherwise it is what the
  // dispersion solver is handed in k.
  double k = omega * omega / g;
  const float depth = sea_module.SEA_DEPTH;
  if (depth > 0.0f) {
    int iterations = 0;
    get_wavenumber_dp(omega, k, g, depth * alength, 1.0e-5, iterations);
  }
  out.omega(j) = omega;
  out.k(j) = k;
  // The result is not brought back into 0 to 2 pi, so a distant record point can give a phase of
  // many turns.
  out.eps(j) = phi - k * s;
  out.amp(j) = std::sqrt(a_cos * a_cos + b_sin * b_sin);
}

double frame_shift(double beta_deg, double x0, double y0) {
  const double b = beta_deg * kPiF / 180.0;
  return x0 * std::cos(b) + y0 * std::sin(b);
}

void size_set(AiryComponentSet& out, int x, int n) {
  for (auto* v : {&out.omega, &out.eps, &out.amp, &out.k}) v->resize(std::max(x, 0));
  out.comp_sum.resize(std::max(n, 0));
  out.fourier_sum.resize(std::max(n, 0));
}

// sum_j a_j cos(-omega_j t_i + eps_j) at every time.
void component_sum(AiryComponentSet& out, int x, const FArray<double, 1>& t, int n) {
  // eps already contains -k s, so this is the elevation at the origin of the wave frame, not at
  // the record's point, whenever s is not 0.
  for (int i = 1; i <= n; ++i) {
    double c = 0;
    for (int j = 1; j <= x; ++j) c += out.amp(j) * std::cos(-out.omega(j) * t(i) + out.eps(j));
    out.comp_sum(i) = c;
  }
}

}  // namespace

void airy_tukey_window(FArray<double, 1>& out, const FArray<double, 1>& eta, float r, int n) {
  out.resize(std::max(n, 0));
  // With n = 100 and r = 0.2, m is 20 and each taper spans 10 samples: the weight is about 0.024
  // at j = 1 and 1 at j = 10, then falls from 1 at j = 90 to 0 at j = 100.
  const int m = r == 0.0f ? 0 : static_cast<int>(static_cast<float>(n) * r);
  airy_transform_state.taper_length = m;
  for (int j = 1; j <= n; ++j) {
    float w = 1.0f;
    if (m >= 2) {
      if (j <= m / 2) {
        w = 0.5f * (1.0f + std::cos(rounded_pi::kTwoPi * static_cast<float>(j) / static_cast<float>(m) -
                                    rounded_pi::kPi));
      } else if (n - j <= m / 2) {
        w = 0.5f * (1.0f + std::cos(rounded_pi::kTwoPi * static_cast<float>(n - j) / static_cast<float>(m) -
                                    rounded_pi::kPi));
      }
    }
    out(j) = static_cast<double>(w) * eta(j);
  }
}

void airy_zero_pad(int n, int p, const FArray<double, 1>& eta, const FArray<double, 1>& t, FArray<double, 1>& eta_out,
                   FArray<double, 1>& t_out, double dt) {
  // An odd p puts the extra zero at the end. With n = 4 and p = 2 the new times are t(1) - dt and
  // t(4) + dt.
  const int h = p / 2;
  eta_out.resize(n + p);
  t_out.resize(n + p);
  for (int k = 1; k <= n + p; ++k) {
    if (k <= h) {
      eta_out(k) = 0;
      t_out(k) = t(1) + (k - 1 - h) * dt;
    } else if (k > n + h) {
      eta_out(k) = 0;
      t_out(k) = t(n) + (k - h - n) * dt;
    } else {
      eta_out(k) = eta(k - h);
      t_out(k) = t(k - h);
    }
  }
}

void airy_components(const AiryComponentsArgs& a, AiryComponentSet& out) {
  const int nn = a.n + a.p;
  const int x = nn / 2;
  size_set(out, x, nn);
  out.first = 1;
  out.last = 0;
  // The step dt needs two samples. Returning here leaves the band empty, with first above last.
  if (x < 1 || a.n < 2) return;
  const double dt = a.t(a.n) - a.t(a.n - 1);
  const double dw = kTwoPiF / (nn * dt);
  const double w_nyquist = kPiF / dt;
  // the first sample's time in steps (a whole number within 1e-6 s): the phases refer to t = 0
  double offset = a.t(1) / dt;
  if (std::fabs(a.t(1) - std::round(offset) * dt) < 1e-6) offset = std::round(offset);
  airy_transform_state.offset = offset;
  // floor keeps the fraction in 0 to 1 for negative times as well: an offset of -2.25 splits into
  // -3 and 0.75, and with N = 8 the shift becomes 5.
  const auto l_whole = static_cast<long long>(std::floor(offset));
  const double l_frac = offset - static_cast<double>(l_whole);
  // A cosine taper has mean square 3/8, so tapering the fraction r leaves 1 - r + 3r/8; r = 0.2
  // gives 0.875.
  const double q = window_divisor(a.r);
  const double s = frame_shift(a.beta_deg, a.x0, a.y0);
  // the angles 2 pi i / N, i = 0 .. N-1: every angle of the sums is one of them modulo 2 pi,
  // turned by j times the offset's fraction of a step
  std::vector<double> cos_table(nn), sin_table(nn);
  std::vector<float> cos_table_f(nn);
  for (int i = 0; i < nn; ++i) {
    const double arg = kTwoPiF * i / nn;
    cos_table[i] = std::cos(arg), sin_table[i] = std::sin(arg);
    cos_table_f[i] = std::cos(static_cast<float>(arg));
  }
  const long long shift = ((l_whole % nn) + nn) % nn;
  FArray<double, 1> ca(x), sb(x);
  for (int j = 1; j <= x; ++j) {
    double sc = 0, ss = 0;
    long long at = (j * shift) % nn;  // (j (k + l)) mod N
    for (int k = 0; k < nn; ++k) {
      sc += a.eta(k + 1) * cos_table[at];
      ss += a.eta(k + 1) * sin_table[at];
      at += j;
      // j is at most N/2, so a single subtraction is enough to bring the index back into the
      // table.
      if (at >= nn) at -= nn;
    }
    if (l_frac != 0) {
      const double turn = kTwoPiF * j * l_frac / nn;
      const double c = std::cos(turn), sn = std::sin(turn);
      // The rotation needs the old cosine sum in both lines, so it is saved before sc is
      // overwritten.
      const double sc0 = sc;
      sc = c * sc0 - sn * ss;
      ss = sn * sc0 + c * ss;
    }
    ca(j) = 2.0 / nn * sc / q;
    sb(j) = 2.0 / nn * ss / q;
  }
  // For even N the last component lies at the Nyquist frequency, which has no mirrored partner, so
  // the factor 2/N counts its cosine twice. This must come before finish_component takes the
  // amplitude.
  if (nn % 2 == 0) ca(x) *= 0.5;
  for (int j = 1; j <= x; ++j) finish_component(out, j, j * dw, ca(j), sb(j), a.g, a.alength, s);
  component_sum(out, x, a.t, nn);
  for (int l = 0; l < nn; ++l) {
    double f = 0;
    long long at = 0;  // (l m) mod N
    for (int m = 1; m <= x; ++m) {
      at += l;
      if (at >= nn) at -= nn;
      f += static_cast<double>(cos_table_f[at]) * ca(m) + sin_table[at] * sb(m);
    }
    out.fourier_sum(l + 1) = f;
  }
  // the band's index range
  if (a.omega_min > dw) {
    // With dw = 0.1, omega_min = 0.25 stops at u = 3 and gives first = 2. The outer test
    // guarantees u is at least 2, so first cannot drop to 0.
    int u = 1;
    while (u <= x && !(u * dw > a.omega_min)) ++u;
    out.first = u - 1;
  }
  out.last = x;
  if (a.omega_max > 0 && a.omega_max < w_nyquist) {
    int u = 1;
    while (u <= x && !(u * dw > a.omega_max)) ++u;
    out.last = std::min(u, x);
  }
}

void airy_gft(const AiryGftArgs& a, AiryComponentSet& out) {
  const int nn = a.n + a.p;
  size_set(out, a.x, nn);
  const double q = window_divisor(a.r);
  const double s = frame_shift(a.beta_deg, a.x0, a.y0);
  FArray<double, 1> ca(std::max(a.x, 0)), sb(std::max(a.x, 0));
  for (int j = 1; j <= a.x; ++j) {
    // The frequency grid follows the caller's period, and the sample times enter directly, so no
    // offset correction is needed.
    const double w = 2.0 * kPiF * j / a.period;
    double sc = 0, ss = 0;
    double c_prev = a.eta(1) * std::cos(w * a.t(1)), s_prev = a.eta(1) * std::sin(w * a.t(1));
    for (int i = 2; i <= nn; ++i) {
      const double c = a.eta(i) * std::cos(w * a.t(i)), sn = a.eta(i) * std::sin(w * a.t(i));
      sc += c_prev + c;
      ss += s_prev + sn;
      c_prev = c, s_prev = sn;
    }
    // 2/period times the trapezoid's dt/2 leaves dt/period, since the inner samples have already
    // entered the sum twice.
    ca(j) = a.dt / a.period * sc / q;
    sb(j) = a.dt / a.period * ss / q;
    finish_component(out, j, w, ca(j), sb(j), a.g, a.alength, s);
  }
  component_sum(out, a.x, a.t, nn);
  for (int i = 1; i <= nn; ++i) {
    double f = 0;
    for (int j = 1; j <= a.x; ++j) f += ca(j) * std::cos(out.omega(j) * a.t(i)) + sb(j) * std::sin(out.omega(j) * a.t(i));
    out.fourier_sum(i) = f;
  }
}

void airy_sea_state_range(const FArray<double, 1>& amp, const FArray<double, 1>& omega, AirySeaState& st, int i1,
                          int i2) {
  float m0 = 0, m2 = 0, peak_amp = 0;
  int peak = 0;
  for (int j = i1; j <= i2; ++j) {
    const double e = 0.5 * amp(j) * amp(j);
    // Each term is formed in double, but the running moments are rounded to single precision at
    // every step.
    m0 = static_cast<float>(m0 + e);
    m2 = static_cast<float>(m2 + e * omega(j) * omega(j));
    if (amp(j) > peak_amp) {
      peak_amp = static_cast<float>(amp(j));
      peak = j;
    }
  }
  airy_transform_state.m0 = m0;
  airy_transform_state.m2 = m2;
  st = AirySeaState();
  // This also keeps omega from being read at index 0.
  if (peak == 0) return;  // no positive amplitude
  st.hs = 4.0 * std::sqrt(m0);
  // One component of amplitude 1 at 0.5 rad/s has m0 = 0.5 and m2 = 0.125, hence hs about 2.83 and
  // tz about 12.57 s, equal to tp.
  st.tz = m2 > 0.0f ? kTwoPiF * std::sqrt(m0 / m2) : 0.0;
  st.tp = kTwoPiF / omega(peak);
}

void airy_sea_state(const FArray<double, 1>& amp, const FArray<double, 1>& omega, AirySeaState& s, int n) {
  airy_sea_state_range(amp, omega, s, 1, n);
}

double airy_trapezoid(double h, const FArray<double, 1>& f, int n) {
  double sum = 0;
  for (int i = 1; i < n; ++i) sum += f(i) + f(i + 1);
  return 0.5 * h * sum;
}

}  // namespace kelvo::waves
