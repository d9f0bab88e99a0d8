/*
 * Replays a wave from its coefficient file and evaluates elevation, potential, velocity and
 * acceleration as sums over the components, with xtr_state as the shared store. get_waves_xtr must
 * run first: it opens the file, scales the data and loads two blocks. For a new time
 * iwave_update_xtr reads forward as needed and rebuilds the interpolated sets, which
 * iwave_ramp_xtr may then scale. The point functions read those sets through sums, so they answer
 * for the time of the last update.
 */
#include "waves/wave_xtr.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "waves/iwave_messages.hpp"
#include "waves/ramp.hpp"
#include "waves/vmath.hpp"
#include "waves/wave_files.hpp"

namespace kelvo::waves {

// UReader::bytes fills the arrays with the raw file bytes and nothing here swaps them.
static_assert(std::endian::native == std::endian::little, "the coefficient file is read as little-endian bytes");

XtrState xtr_state;

namespace {

using detail::list_line;
using detail::text_line;
using cf = std::complex<float>;

// Factor from seconds to solver time, sqrt(g / L): with g = 10 and L = 2.5 it is 2, so 3 s becomes
// 6. Gravity and length must be in xtr_state before a time is converted.
float time_scale() { return std::sqrt(xtr_state.xtr_grav / xtr_state.xtr_length); }

[[noreturn]] void file_error(int listing, const std::string& what) {
  text_line(listing, "ERROR: Error detected in get_waves_xtr:");
  text_line(listing, "       the FFT coefficient file " + xtr_state.file + " " + what);
  // Fetched before the CLOSE below, which is an I/O call of its own.
  const std::string why = fio::last_iomsg();
  if (!why.empty()) text_line(listing, "       " + why);
  (void)fio::CLOSE(xtr_state.xtr_unit);
  STOP_PROGRAM(0);
}

// Reads one block's coefficients into column c, in solver units; false when the file fails.
bool read_columns(int c) {
  XtrState& s = xtr_state;
  const int n = s.xtr_n;
  // Without components a block is just its time, and there is no element (1, c) whose address
  // could be taken.
  if (n == 0) return true;
  fio::UReader r(s.xtr_unit);
  // Reads straight into column c, which relies on the first index running contiguously in memory.
  r.bytes(&s.xtr_phi(1, c), sizeof(cf) * n);
  r.bytes(&s.xtr_phit(1, c), sizeof(cf) * n);
  r.bytes(&s.xtr_eta(1, c), sizeof(cf) * n);
  if (r.finish() != 0) return false;
  // With g = 10 and L = 2.5 the divisors are 12.5 for the potential, 25 for its time derivative
  // and 2.5 for the elevation.
  const float L = s.xtr_length, g = s.xtr_grav, sc = time_scale();
  for (int j = 1; j <= n; ++j) {
    s.xtr_phi(j, c) /= L * L * sc;
    s.xtr_phit(j, c) /= g * L;
    s.xtr_eta(j, c) /= L;
  }
  return true;
}

// Takes the time that opens a block; read_columns must follow, or the next call would take
// coefficient bytes for a time.
bool read_time(float& t) {
  fio::UReader r(xtr_state.xtr_unit);
  r >> t;
  if (r.finish() != 0) return false;
  t *= time_scale();
  return true;
}

// seconds, for the messages
float seconds(float t) { return t / time_scale(); }

[[noreturn]] void levels_error(float t_new) {
  list_line(6, "ERROR: Error detected in iwave_update_xtr: the instant at", seconds(t_new),
            "s of the FFT coefficient file", xtr_state.file, "does not follow the instant at",
            seconds(xtr_state.xtr_time1), "s");
  STOP_PROGRAM(0);
}

float along(float x, float y) { return x * xtr_state.xtr_cos + y * xtr_state.xtr_sin; }

// Over one or two coefficient sets c at the point, with the factor e_j = exp(|k_j| z - i k_j X)
// formed once per component: re = sum Re(C_j e_j), kim = sum k_j Im(C_j e_j),
// kre = sum |k_j| Re(C_j e_j). The factors and products of a chunk of components are formed in
// a lane loop, the sums then run in component order.
struct Sums {
  // The X derivative of Re(C_j e_j) is k_j Im(C_j e_j) and the z derivative is |k_j| Re(C_j e_j),
  // so kim and kre are the gradient parts of the field summed in re.
  float re = 0, kim = 0, kre = 0;
};

constexpr int kChunk = 64;

// the lane loop of one chunk: f_j, then C1_j f_j into three rows and, with c2, Re(C2_j f_j)
template <bool Two>
[[gnu::always_inline]] inline void chunk_lanes(int n, const float* __restrict kw, const float* __restrict c1,
                                               const float* __restrict c2, float X, float z, float* __restrict out) {
#pragma omp simd
  for (int j = 0; j < n; ++j) {
    // The signed k sets the running direction, while |k| makes a component with negative k fade
    // below z = 0 too.
    const float k = kw[j], ak = std::fabs(k);
    float sn, cs;
    detail::sincos_f(k * X, sn, cs);
    const float a = detail::exp_f(ak * z);
    const float fr = a * cs, fi = -a * sn;
    const float r1 = c1[2 * j] * fr - c1[2 * j + 1] * fi, i1 = c1[2 * j] * fi + c1[2 * j + 1] * fr;
    // The rows lie kChunk apart even when n is smaller, and the summing loop in sums relies on
    // that.
    out[j] = r1;
    out[kChunk + j] = k * i1;
    out[2 * kChunk + j] = ak * r1;
    if constexpr (Two) out[3 * kChunk + j] = c2[2 * j] * fr - c2[2 * j + 1] * fi;
  }
}

KELVO_WAVE_VARIANTS
void chunk_terms(int n, const float* kw, const float* c1, const float* c2, float X, float z, float* out) {
  if (c2) {
    chunk_lanes<true>(n, kw, c1, c2, X, z, out);
  } else {
    chunk_lanes<false>(n, kw, c1, c2, X, z, out);
    // The caller adds up the fourth row in either case, so it must hold zeros when there is no
    // second set.
    for (int j = 0; j < n; ++j) out[3 * kChunk + j] = 0.0f;
  }
}

// s1 over the set c1 and, when c2 is given, the real sum of c2 into re2
Sums sums(const FArray<cf, 1>& c1, float x, float y, float z, const FArray<cf, 1>* c2 = nullptr,
          float* re2 = nullptr) {
  const XtrState& s = xtr_state;
  const float X = along(x, y);
  Sums r;
  float r2 = 0;
  alignas(64) float out[4 * kChunk];
  // The standard lays out a complex<float> as two floats, real part first, hence the offsets 2 *
  // j0 below.
  const float* p1 = reinterpret_cast<const float*>(c1.data());
  const float* p2 = c2 ? reinterpret_cast<const float*>(c2->data()) : nullptr;
  // 150 components give chunks of 64, 64 and 22.
  for (int j0 = 0; j0 < s.xtr_n; j0 += kChunk) {
    const int m = std::min(kChunk, s.xtr_n - j0);
    chunk_terms(m, s.kw.data() + j0, p1 + 2 * j0, p2 ? p2 + 2 * j0 : nullptr, X, z, out);
    for (int j = 0; j < m; ++j) {
      r.re += out[j];
      r.kim += out[kChunk + j];
      r.kre += out[2 * kChunk + j];
      r2 += out[3 * kChunk + j];
    }
  }
  if (re2) *re2 = r2;
  return r;
}

void gradient(const Sums& sm, float (&v)[3]) {
  v[0] = xtr_state.xtr_cos * sm.kim;
  v[1] = xtr_state.xtr_sin * sm.kim;
  v[2] = sm.kre;
}

}  // namespace

void get_waves_xtr(float heading, std::string_view iwave_file, int file_unit, int listing, float grav, float alength) {
  XtrState& s = xtr_state;
  // Starts from a clean state, so nothing of an earlier set-up survives; gravity and length follow
  // at once because the scaling below needs them.
  s = XtrState();
  s.xtr_grav = grav, s.xtr_length = alength;
  if (!detail::wave_file_given(iwave_file)) {
    list_line(listing, "ERROR: file of FFT coefficient for extreme wave not specified");
    STOP_PROGRAM(0);
  }
  s.xtr_unit = file_unit;
  s.file = detail::trimmed_name(iwave_file);
  fio::OpenSpec spec;
  spec.file = s.file;
  spec.status = "OLD";
  spec.action = "READ";
  spec.form = "UNFORMATTED";
  spec.access = "STREAM";
  if (fio::OPEN(file_unit, spec) != 0) file_error(listing, "cannot be opened.");
  s.xtr_heading = heading;
  s.xtr_cos = std::cos(heading), s.xtr_sin = std::sin(heading);
  int n = 0;
  {
    fio::UReader r(file_unit);
    r >> n;
    if (r.finish() != 0) file_error(listing, "ends inside its header.");
  }
  if (n < 0) file_error(listing, "gives a negative number of components: " + std::to_string(n));
  s.xtr_n = n;
  s.kw.resize(n);
  s.xtr_phi.resize({1, n}, {1, 2});
  s.xtr_phit.resize({1, n}, {1, 2});
  s.xtr_eta.resize({1, n}, {1, 2});
  // Sized here but filled by iwave_update_xtr, which must run before a point function is used.
  s.xtr_phi_now.resize(n);
  s.xtr_phit_now.resize(n);
  s.xtr_eta_now.resize(n);
  if (n > 0) {
    fio::UReader r(file_unit);
    r >> s.kw;
    if (r.finish() != 0) file_error(listing, "ends inside its header.");
  }
  // Makes k X dimensionless for X in units of L: 0.05 per length unit with L = 100 becomes 5.
  for (float& k : s.kw) k *= alength;
  if (!read_time(s.xtr_time1) || !read_columns(1)) file_error(listing, "ends inside its first block.");
  if (!read_time(s.xtr_time2) || !read_columns(2)) file_error(listing, "ends inside its second block.");
  // The interpolation divides by the difference of the two times; the negated test also rejects a
  // NaN.
  if (!(s.xtr_time2 > s.xtr_time1)) levels_error(s.xtr_time2);
}

int get_waves_xtr_setup(const GetWavesArgs& a) {
  const WaveInputs& in = a.inp;
  get_waves_xtr(in.BETA(1), in.IWAVE_FILE, a.wave_unit, a.listing, in.GRAV, in.ALENGTH);
  return 0;
}

void iwave_update_xtr(float t) {
  XtrState& s = xtr_state;
  // The file is read forward only, so an instant before the first held block cannot be recovered.
  if (t < s.xtr_time1) {
    list_line(6, "ERROR: Error detected in iwave_update_xtr: the time", seconds(t),
              "s is before the held instant at", seconds(s.xtr_time1), "s of the FFT coefficient file", s.file);
    STOP_PROGRAM(0);
  }
  // A time equal to xtr_time2 reads nothing and gets weight 1, so the last block of the file is
  // usable up to its own instant.
  while (t > s.xtr_time2) {
    s.xtr_time1 = s.xtr_time2;
    for (int j = 1; j <= s.xtr_n; ++j) {
      s.xtr_phi(j, 1) = s.xtr_phi(j, 2);
      s.xtr_phit(j, 1) = s.xtr_phit(j, 2);
      s.xtr_eta(j, 1) = s.xtr_eta(j, 2);
    }
    if (!read_time(s.xtr_time2)) {
      list_line(6, "Error detected in iwave_update_xtr, end of coef. file");
      STOP_PROGRAM(0);
    }
    if (!read_columns(2)) {
      list_line(6, "ERROR: Error detected in iwave_update_xtr: the FFT coefficient file", s.file,
                "ends inside the block at", seconds(s.xtr_time2), "s");
      STOP_PROGRAM(0);
    }
    if (!(s.xtr_time2 > s.xtr_time1)) levels_error(s.xtr_time2);
  }
  // Held times 2 and 4 with t = 2.5 give w = 0.25, that is 0.75 of the first block plus 0.25 of
  // the second.
  const float w = (t - s.xtr_time1) / (s.xtr_time2 - s.xtr_time1);
  s.xtr_weight = w;
  for (int j = 1; j <= s.xtr_n; ++j) {
    s.xtr_phi_now(j) = (1.0f - w) * s.xtr_phi(j, 1) + w * s.xtr_phi(j, 2);
    s.xtr_phit_now(j) = (1.0f - w) * s.xtr_phit(j, 1) + w * s.xtr_phit(j, 2);
    s.xtr_eta_now(j) = (1.0f - w) * s.xtr_eta(j, 1) + w * s.xtr_eta(j, 2);
  }
}

bool iwave_present_xtr() { return true; }
int iwave_prelim_xtr() { return 0; }

// Scales the sets in place, so it belongs once after each iwave_update_xtr; a second call would
// apply the factor twice. Returning early leaves them at full strength.
void iwave_ramp_xtr(int ismooth, float t, float t_ramp) {
  if (ismooth != 1 || t >= t_ramp) return;
  XtrState& s = xtr_state;
  const float r = detail::ramp_factor(ismooth, t, t_ramp);
  s.xtr_ramp = r;
  for (auto* set : {&s.xtr_phi_now, &s.xtr_phit_now, &s.xtr_eta_now})
    for (cf& c : *set) c *= r;
}

// The time argument is ignored here and in the functions below.
float iwave_phi_xtr(const Point& p, float) { return sums(xtr_state.xtr_phi_now, p[0], p[1], p[2]).re; }
float iwave_phit_xtr(const Point& p, float) { return sums(xtr_state.xtr_phit_now, p[0], p[1], p[2]).re; }
// Passing z = 0 takes the depth factor out of the sum.
float iwave_elev_xtr(const Point& p, float) { return sums(xtr_state.xtr_eta_now, p[0], p[1], 0.0f).re; }

void iwave_gradelev_xtr(float x, float y, float (&slope)[2]) {
  const Sums sm = sums(xtr_state.xtr_eta_now, x, y, 0.0f);
  slope[0] = xtr_state.xtr_cos * sm.kim;
  slope[1] = xtr_state.xtr_sin * sm.kim;
}

void iwave_surf_xtr(float x, float y, float& eta, float (&slope)[2], float (&vel)[3], float t) {
  const Point p = {x, y, 0.0f};
  eta = iwave_elev_xtr(p, t);
  iwave_gradelev_xtr(x, y, slope);
  iwave_vel_xtr(vel, p, t);
}

void iwave_vel_xtr(float (&vel)[3], const Point& p, float) {
  gradient(sums(xtr_state.xtr_phi_now, p[0], p[1], p[2]), vel);
}

// Same gradient as the velocity, taken from the time derivative of the potential, which gives the
// local acceleration.
void iwave_acc_xtr(float (&acc)[3], const Point& p, float) {
  gradient(sums(xtr_state.xtr_phit_now, p[0], p[1], p[2]), acc);
}

void iwave_dphidt_xtr(const Point& p, float& phit, float (&vel)[3], float) {
  // one pass: the velocity from P and d phi/dt from Q share the factors
  gradient(sums(xtr_state.xtr_phi_now, p[0], p[1], p[2], &xtr_state.xtr_phit_now, &phit), vel);
}

// The plain sum works because the scaling by g L and by L makes gravity 1 in solver units.
float iwave_phieta_xtr(const Point& p, float t) { return iwave_phit_xtr(p, t) + iwave_elev_xtr(p, t); }

}  // namespace kelvo::waves
