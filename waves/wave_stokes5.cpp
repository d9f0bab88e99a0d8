/*
 * Solves for a fifth-order regular wave and evaluates its surface and kinematics, or writes them
 * as a time series. Each set-up path clears the shared state, finds the wave number and then
 * derives the phase speed and the series coefficients; the order matters because the choice
 * between finite-depth and deep-water formulas reads the wave number. The ramp afterwards sets the
 * amplitude that the evaluations use. Elevation and slope come from the elevation series, while
 * potential, velocity, acceleration and the potential's time derivative all go through one
 * summation over harmonics, rescaled by powers of the wave number.
 */
#include "waves/wave_stokes5.hpp"

#include <cmath>
#include <string>

#include "platform/fio.hpp"
#include "platform/rounded_pi.hpp"
#include "platform/stop.hpp"
#include "waves/iwave_messages.hpp"
#include "waves/kin_series.hpp"
#include "waves/ramp.hpp"
#include "waves/stokes5_solvers.hpp"
#include "waves/stokes5_terms.hpp"
#include "waves/wave_files.hpp"
#include "waves/wave_inputs.hpp"

namespace kelvo::waves {

Stokes5State stokes5_state;

namespace {

using detail::list_line;
using detail::text_line;

constexpr float kPi = rounded_pi::kPi;
constexpr float kTwoPi = rounded_pi::kTwoPi;

float depth() { return sea_module.SEA_DEPTH; }

// The harmonic weights of the potential for the ramped steepness: finite depth c1 .. c5 with
// the factor C0, deep water d1 .. d3.
struct Harmonics {
  int n = 0;
  float w[5] = {};
  float pre = 1;  // C0 in finite depth
  bool finite = false;
};

// Rebuilt at each call from the ramped amplitude, whereas the A coefficients and C0 stay as the
// set-up left them. Until the first ramp call a_r is 0, so the weights vanish and only the steady
// current remains in the velocity.
Harmonics harmonics() {
  const Stokes5State& s = stokes5_state;
  Harmonics h;
  const float e = s.k * s.a_r, e2 = e * e, e3 = e2 * e, e4 = e3 * e, e5 = e4 * e;
  h.finite = stokes5_finite_depth();
  if (h.finite) {
    h.n = 5;
    h.pre = s.C0;
    h.w[0] = e * s.A11 + e3 * s.A31 + e5 * s.A51;
    h.w[1] = e2 * s.A22 + e4 * s.A42;
    h.w[2] = e3 * s.A33 + e5 * s.A53;
    h.w[3] = e4 * s.A44;
    h.w[4] = e5 * s.A55;
  } else {
    h.n = 3;
    // To fifth order the deep-water potential has three harmonics only. For e = 0.1 the weights
    // are 0.1 - 0.0005 - 0.0000154 = 0.0994846, then 0.00005 and 0.00000083.
    h.w[0] = e - 0.5f * e3 - 1.5416666f * e5;
    h.w[1] = 0.5f * e4;
    h.w[2] = e5 / 12.0f;
  }
  return h;
}

float along(float x, float y) { return x * stokes5_state.cos_heading + y * stokes5_state.sin_heading; }
float phase_at(float x, float y, float t) { return stokes5_state.k * along(x, y) - stokes5_state.omega * t; }
// The gap between the speed w / k of the prescribed frequency and the speed c_e of the theory,
// carried as a uniform velocity along the heading. It divides by k, so a set-up must have run.
float current() { return stokes5_state.omega / stokes5_state.k - stokes5_state.c_e; }

// Sums of the potential's series at one point: with ch_n, sh_n the depth functions of
// harmonic n (cosh and sinh of n k (z + d), or exp(n k z)):
//   p = sum w_n ch_n sin n th, pt = sum n w_n ch_n cos n th, u = sum n w_n ch_n cos n th,
//   v = sum n w_n sh_n sin n th, ah = sum n^2 w_n ch_n sin n th, az = sum n^2 w_n sh_n cos n th
struct Sums {
  float p = 0, u = 0, v = 0, ah = 0, az = 0;
};

Sums sums(const Point& pt, float t) {
  const Stokes5State& s = stokes5_state;
  const Harmonics h = harmonics();
  const float th = phase_at(pt[0], pt[1], t);
  Sums r;
  for (int i = 0; i < h.n; ++i) {
    const float n = static_cast<float>(i + 1);
    float ch, sh;
    if (h.finite) {
      // The finite branch holds for kd up to 10, so at z = 0 the argument is at most 5 * 10 = 50;
      // cosh(50) is about 2.6e21, well inside the single-precision range.
      const float kz = n * s.k * (pt[2] + depth());
      ch = std::cosh(kz), sh = std::sinh(kz);
    } else {
      // Divided by their size at the mean level, cosh and sinh both tend to exp(n k z) as the
      // depth grows, so one value serves for both.
      ch = sh = std::exp(n * s.k * pt[2]);
    }
    const float sn = std::sin(n * th), cs = std::cos(n * th);
    r.p += h.w[i] * ch * sn;
    r.u += n * h.w[i] * ch * cs;
    r.v += n * h.w[i] * sh * sn;
    r.ah += n * n * h.w[i] * ch * sn;
    r.az += n * n * h.w[i] * sh * cs;
  }
  // C0 is common to the whole series; pre is 1 in deep water, so no case is needed here.
  r.p *= h.pre, r.u *= h.pre, r.v *= h.pre, r.ah *= h.pre, r.az *= h.pre;
  return r;
}

void velocity_from(const Sums& sm, float (&vel)[3]) {
  const Stokes5State& s = stokes5_state;
  // The potential carries 1 / (k sqrt(k)) and a space derivative brings a factor k, which leaves 1
  // / sqrt(k). The current joins the horizontal part only.
  const float rk = 1.0f / std::sqrt(s.k);
  const float uh = current() + rk * sm.u;
  vel[0] = uh * s.cos_heading;
  vel[1] = uh * s.sin_heading;
  vel[2] = rk * sm.v;
}

float phit_from(const Sums& sm) {
  const Stokes5State& s = stokes5_state;
  // The time derivative of sin n th is -n w cos n th, so the sum already formed for u serves here
  // too. The current's part of the potential is steady and adds nothing.
  return -s.omega * sm.u / (s.k * std::sqrt(s.k));
}

// --- set-up ------------------------------------------------------------------------------

void breaking_warning(int lis, float h, float limit, const std::string& which) {
  text_line(lis, "");
  (void)(fio::Writer(lis, "(A,G12.4,A,G12.4)") << " *** WARNING: WAVE HEIGTH " << h
                                               << " EXCCEDS HEIGHT OF BREAKING WAVE " << limit)
      .finish();
  text_line(lis, which);
}

[[noreturn]] void newton_error(int lis, int status) {
  text_line(lis, "");
  (void)(fio::Writer(lis, "(A,A,I5)") << " *** ERROR RETURN FROM 5TH ORDER WAVE. " << "     ERROR FLAG =" << status)
      .finish();
  text_line(lis, "");
  // Any status other than -1 and -4 gets the last text. Status -5 does not arrive here, since
  // solve_input_wave turns it into a warning first.
  text_line(lis, status == -1   ? "     WAVE NUMBER ZERO AFTER SOLVING EQUATION SYSTEM"
                 : status == -4 ? "     NO SOLUTION FOUND FOR EQUATION SYSTEM"
                                : "     WAVE PROFILE HAS EXTRA BUMP(S) IN THE THROUGH");
  text_line(lis, "");
  text_line(lis, "     NO FIFTH ORDER STOKES WAVE WITH THESE PROPERTIES EXISTS ");
  text_line(lis, "     CHECK YOUR INPUT PARAMETERS ");
  STOP_PROGRAM(0);
}

// eps of the scalar iteration, or the end of the run
float scalar_steepness(int lis, float g, float omega_n, float a) {
  set_wavenumber_tolerance(1.0e-6f);
  // The Newton call receives only a start value and two functions, so g, the frequency and the
  // amplitude have to be set beforehand.
  set_wavenumber_parameters(g, omega_n, a);
  // The start value is the linear deep-water steepness: omega_n^2 is the linear wave number, so
  // omega_n = 0.2 and a = 2.5 start at 0.04 * 2.5 = 0.1. A negative result signals failure.
  const float eps = wavenumber_newton(omega_n * omega_n * a, wavenumber_residual, wavenumber_residual_slope);
  if (eps < 0.0f) {
    list_line(lis, "ERROR: Could not calculate 5th order Stokes wavelength");
    STOP_PROGRAM(0);
  }
  return eps;
}

void set_heading(float beta_rad) {
  stokes5_state.cos_heading = std::cos(beta_rad);
  stokes5_state.sin_heading = std::sin(beta_rad);
}

// The printed values of the input path.
struct TableValues {
  float period = 0, height = 0, length = 0;
};

// The input path up to the table: breaking checks, the wave number, c_e, the coefficient set,
// crest and trough. series: the texts of model -5.
TableValues solve_input_wave(const GetWavesStokes5Args& a, bool series) {
  Stokes5State& s = stokes5_state;
  const int lis = a.listing;
  // Clearing the whole state also sets a_r to 0, so a ramp call is needed again after every
  // set-up.
  s = Stokes5State();
  s.heading = a.heading;
  s.a = a.amplitude;
  s.omega = a.omega_n;
  set_heading(a.heading);
  const float g = a.grav;
  TableValues tv;
  // Multiplying by sqrt(g) turns the normalised frequency back into w: 0.2 with g = 9.81 gives w =
  // 0.626 and a period of 10.03.
  tv.period = kTwoPi / (a.omega_n * std::sqrt(g));
  // Linear deep-water wave length, used for the breaking limit only; the length in the table comes
  // from the solved k. A period of 10.03 gives 157.1 and thus a height limit of 22.3.
  const float l0 = (g / kTwoPi) * tv.period * tv.period;
  tv.height = 2.0f * s.a;
  const float d = depth();
  const std::string deep_line = std::string("     WHICH IS  0.142 TIMES WAVE LENGTH") + (series ? " (DEEP WATER)" : "");
  // Both breaking checks only warn, and a wave can trigger both; the solution goes on with the
  // given height.
  if (tv.height > 0.142f * l0) breaking_warning(lis, tv.height, 0.142f * l0, deep_line);
  if (d > 0.0f) {
    if (tv.height > 0.78f * d)
      breaking_warning(lis, tv.height, 0.78f * d, "     WHICH IS  0.78  TIMES WATER DEPTH (SHALLOW WATER)");
    float kd = 0;
    int status = 0;
    stokes5_newton(s.a, d, g, tv.period, kd, status);
    // This test has to come before the general one for negative status: it resets -5 to 0, so a
    // very long wave gets a warning and keeps the solver's kd instead of ending the run.
    if (status == -5) {
      text_line(lis, "");
      text_line(lis, " *** WARNING: 5TH ORDER STOKES WAVE THEORY IS NOT APPLICABLE FOR SUCH A LONG");
      text_line(lis, "");
      text_line(lis, " WAVE WITH CURRENT DEPTH, I.E. WAVE LENGTH/DEPTH >10 ");
      status = 0;
    }
    if (status < 0) newton_error(lis, status);
    s.k = kd / d;
  } else {
    // The iteration returns eps = k a, so dividing by a yields k; the amplitude must not be zero.
    s.k = scalar_steepness(lis, g, s.omega, s.a) / s.a;
  }
  tv.length = kTwoPi / s.k;
  s.eps = s.k * s.a;
  s.kd = s.k * d;
  // These three calls need k, and the crest and trough also need the B coefficients, so
  // stokes5_crest_trough stays last.
  stokes5_phase_speed();
  stokes5_coef();
  stokes5_crest_trough();
  return tv;
}

void write_table(int lis, const TableValues& tv) {
  const Stokes5State& s = stokes5_state;
  const float d = depth();
  // The layout depends on whether a depth is given, not on stokes5_finite_depth: a wave with kd
  // above 10 still gets the depth column although its series is the deep-water one.
  const bool finite = d > 0.0f;
  text_line(lis, "");
  if (finite) {
    text_line(lis, std::string("                 WAVE                             ") +
                       "   DEPTH TO    WAVE HEIGHT TO    WAVE       WAVE      ");
    text_line(lis, std::string(" WAVE   WAVE     PERIOD          WAVE       WAVE   ") +
                       "  WAVE LENGTH    WAVE LENGTH    CREST      TROUGH     ");
    text_line(lis, std::string("  NO   THEORY    ACTUAL        HEIGHT     LENGTH  ") +
                       "     RATIO          RATIO      ELEVATION   ELEVATION  ");
  } else {
    text_line(lis, std::string("                 WAVE                             ") +
                       "   WAVE HEIGHT TO    WAVE       WAVE      ");
    text_line(lis, std::string(" WAVE   WAVE     PERIOD          WAVE       WAVE   ") +
                       "    WAVE LENGTH     CREST      TROUGH     ");
    text_line(lis, std::string("  NO   THEORY    ACTUAL        HEIGHT     LENGTH  ") +
                       "       RATIO      ELEVATION   ELEVATION  ");
  }
  text_line(lis, "");
  if (finite) {
    (void)(fio::Writer(lis, "(1X,I3,1X,A10,F8.2,5X,G12.4,G12.4,G12.4,G14.4,2X,G12.4,G12.4)")
           << 1 << "STOKES 5TH" << tv.period << tv.height << tv.length << d / tv.length << tv.height / tv.length
           << s.crest << s.trough)
        .finish();
  } else {
    (void)(fio::Writer(lis, "(1X,I3,1X,A10,F8.2,5X,G12.4,G12.4,G14.4,2X,G12.4,G12.4)")
           << 1 << "STOKES 5TH" << tv.period << tv.height << tv.length << tv.height / tv.length << s.crest << s.trough)
        .finish();
  }
}

// The file path: period (s), amplitude (m; degrees with MODE 4 to 6), heading (degrees).
void solve_file_wave(const GetWavesStokes5Args& a) {
  Stokes5State& s = stokes5_state;
  s = Stokes5State();
  const detail::RegularWaveRecord r =
      detail::read_regular_wave_record(a.listing, a.wave_unit, a.iwave_file, a.mode, a.grav, a.alength);
  // The state keeps the heading in degrees on this path and in radians on the input path; the
  // evaluations read only its cosine and sine.
  s.heading = r.heading_deg;
  set_heading(r.heading_deg * kPi / 180.0f);
  s.omega = r.omega;
  s.a = r.amplitude;
  s.eps = scalar_steepness(a.listing, a.grav, s.omega, s.a);
  s.k = s.eps / s.a;
  s.kd = s.k * depth();
  stokes5_phase_speed();
  // No table follows on this path, so crest and trough keep the 0 of the reset.
  stokes5_coef();
}

GetWavesStokes5Args setup_args(const GetWavesArgs& a) {
  const WaveInputs& in = a.inp;
  return {in.BETA(1), in.AMPLTD(1), a.omega(1), in.GRAV, in.ALENGTH,
          in.IWAVE_FILE, a.wave_unit, a.listing, in.MODE};
}

}  // namespace

// Reads k from the state, so the answer is meaningful only once k is set. With a depth of 50, k =
// 0.04 gives kd = 2 and the finite-depth series, while k = 0.25 gives 12.5 and the deep-water one.
bool stokes5_finite_depth() { return depth() > 0.0f && stokes5_state.k * depth() <= 10.0f; }

void stokes5_phase_speed() {
  Stokes5State& s = stokes5_state;
  // The steepness uses the full amplitude a, not a_r, so c_e and with it the current stay constant
  // during the ramp.
  const float e = s.k * s.a, e2 = e * e;
  // In deep water kd is passed as 100, where tanh(kd) equals 1 in single precision, so the call
  // does not depend on SEA_DEPTH holding a depth.
  const Stokes5Dispersion c = stokes5_dispersion(stokes5_finite_depth() ? s.k * depth() : 100.0f);
  s.c_e = (c.c0 + c.c2 * e2 + c.c4 * e2 * e2) / std::sqrt(s.k);
}

void stokes5_coef() {
  // In deep water the A and B coefficients and C0 keep their 0 from the reset; their readers
  // branch on the same test and do not use them then.
  if (!stokes5_finite_depth()) return;
  Stokes5State& s = stokes5_state;
  const float kd = s.k * depth();
  // The hyperbolic functions of kd are all formed from q = exp(-2 kd): tanh, coth, 1 / sinh, and S
  // = 1 / cosh(2 kd). For kd = 1, q = 0.1353, th = 0.7616, csch = 0.8509 and S = 0.2658.
  const float p = std::exp(-kd), q = p * p;
  const float th = 1.0f - 2.0f * q / (1.0f + q), cth = (1.0f + q) / (1.0f - q), csch = 2.0f * p / (1.0f - q);
  const float S = 2.0f / (q + 1.0f / q);
  const float S2 = S * S, S3 = S2 * S, S4 = S3 * S, S5 = S4 * S, S6 = S5 * S, S7 = S6 * S, S8 = S7 * S;
  // Powers of 1 - S up to the sixth stand in the denominators. S approaches 1 as kd approaches 0,
  // so the coefficients grow steeply in shallow water.
  const float om = 1.0f - S, om2 = om * om, om3 = om2 * om, om4 = om3 * om, om5 = om4 * om, om6 = om5 * om;
  const float t32 = 3.0f + 2.0f * S, f4 = 4.0f + S;
  s.A11 = csch;
  s.A22 = 3.0f * S2 / (2.0f * om2);
  s.A31 = csch * (-4.0f - 20.0f * S + 10.0f * S2 - 13.0f * S3) / (8.0f * om3);
  s.A33 = csch * (-2.0f * S2 + 11.0f * S3) / (8.0f * om3);
  s.A42 = (12.0f * S - 14.0f * S2 - 264.0f * S3 - 45.0f * S4 - 13.0f * S5) / (24.0f * om5);
  s.A44 = (10.0f * S3 - 174.0f * S4 + 291.0f * S5 + 278.0f * S6) / (48.0f * t32 * om5);
  s.A51 = csch *
          (-1184.0f + 32.0f * S + 13232.0f * S2 + 21712.0f * S3 + 20940.0f * S4 + 12554.0f * S5 - 500.0f * S6 -
           3341.0f * S7 - 670.0f * S8) /
          (64.0f * t32 * f4 * om6);
  s.A53 = csch * (4.0f * S + 105.0f * S2 + 198.0f * S3 - 1376.0f * S4 - 1302.0f * S5 - 117.0f * S6 + 58.0f * S7) /
          (32.0f * t32 * om6);
  s.A55 = csch * (-6.0f * S3 + 272.0f * S4 - 1552.0f * S5 + 852.0f * S6 + 2029.0f * S7 + 430.0f * S8) /
          (64.0f * t32 * f4 * om6);
  // As kd grows, S goes to 0 and the B set runs into the deep-water numbers of iwave_elev_stokes5:
  // B22 to 1/2, B31 to -3/8, B42 and B44 to 1/3, B53 to 297/384 and B55 to 125/384. This is a
  // handy check after any change.
  s.B22 = cth * (1.0f + 2.0f * S) / (2.0f * om);
  s.B31 = -3.0f * (1.0f + 3.0f * S + 3.0f * S2 + 2.0f * S3) / (8.0f * om3);
  s.B42 = cth * (6.0f - 26.0f * S - 182.0f * S2 - 204.0f * S3 - 25.0f * S4 + 26.0f * S5) / (6.0f * t32 * om4);
  s.B44 = cth * (24.0f + 92.0f * S + 122.0f * S2 + 66.0f * S3 + 67.0f * S4 + 34.0f * S5) / (24.0f * t32 * om4);
  s.B53 = 9.0f *
          (132.0f + 17.0f * S - 2216.0f * S2 - 5897.0f * S3 - 6292.0f * S4 - 2687.0f * S5 + 194.0f * S6 +
           467.0f * S7 + 82.0f * S8) /
          (128.0f * t32 * f4 * om6);
  s.B55 = 5.0f *
          (300.0f + 1579.0f * S + 3176.0f * S2 + 2949.0f * S3 + 1188.0f * S4 + 675.0f * S5 + 1326.0f * S6 +
           827.0f * S7 + 130.0f * S8) /
          (384.0f * t32 * f4 * om6);
  s.C0 = std::sqrt(th);
}

void stokes5_crest_trough() {
  Stokes5State& s = stokes5_state;
  const float e = s.k * s.a, e2 = e * e, e4 = e2 * e2;
  float even;
  if (stokes5_finite_depth()) {
    // At phase 0 and at half a period the third- and fifth-order terms cancel, leaving only e and
    // the even terms. Crest minus trough is therefore exactly 2 a, the wave height.
    even = s.B22 * e2 + (s.B42 + s.B44) * e4;
  } else {
    // Same sum with the deep-water values 1/2 and 1/3 + 1/3. For e = 0.1 it is 0.0050667, so k
    // times the crest is 0.1050667 and k times the trough -0.0949333.
    even = 0.5f * e2 + (2.0f / 3.0f) * e4;
  }
  s.crest = (e + even) / s.k;
  s.trough = (-e + even) / s.k;
}

void get_waves_stokes5(const GetWavesStokes5Args& a) {
  if (detail::wave_file_given(a.iwave_file)) {
    solve_file_wave(a);
    return;
  }
  write_table(a.listing, solve_input_wave(a, false));
}

int get_waves_stokes5_setup(const GetWavesArgs& a) {
  get_waves_stokes5(setup_args(a));
  return 0;
}

bool iwave_present_stokes5() { return true; }
int iwave_prelim_stokes5() { return 0; }

void iwave_ramp_stokes5(int ismooth, float t, float t_ramp) {
  Stokes5State& s = stokes5_state;
  const float r = detail::ramp_factor(ismooth, t, t_ramp);
  // Only the amplitude is ramped; k, c_e and the coefficients stay those of the full wave.
  s.a_r = r * s.a;
}

float iwave_elev_stokes5(const Point& p, float t) {
  const Stokes5State& s = stokes5_state;
  const float th = phase_at(p[0], p[1], t);
  const float e = s.k * s.a_r, e2 = e * e, e3 = e2 * e, e4 = e3 * e, e5 = e4 * e;
  const float c1 = std::cos(th), c2 = std::cos(2.0f * th), c3 = std::cos(3.0f * th), c4 = std::cos(4.0f * th),
              c5 = std::cos(5.0f * th);
  // The series gives k times the elevation, hence the division by k at the end.
  float ke;
  if (stokes5_finite_depth()) {
    ke = e * c1 + s.B22 * e2 * c2 + s.B31 * e3 * (c1 - c3) + e4 * (s.B42 * c2 + s.B44 * c4) +
         e5 * (-(s.B53 + s.B55) * c1 + s.B53 * c3 + s.B55 * c5);
  } else {
    ke = e * c1 + 0.5f * e2 * c2 + 0.375f * e3 * (c3 - c1) + 0.33333334f * e4 * (c2 + c4) +
         0.0026041667f * e5 * (-422.0f * c1 + 297.0f * c3 + 125.0f * c5);
  }
  return ke / s.k;
}

void iwave_surf_stokes5(float x, float y, float& eta, float (&slope)[2], float (&vel)[3], float t) {
  const Stokes5State& s = stokes5_state;
  const Point p = {x, y, 0.0f};
  eta = iwave_elev_stokes5(p, t);
  const float th = phase_at(x, y, t);
  const float e = s.k * s.a_r, e2 = e * e, e3 = e2 * e, e4 = e3 * e, e5 = e4 * e;
  const float s1 = std::sin(th), s2 = std::sin(2.0f * th), s3 = std::sin(3.0f * th), s4 = std::sin(4.0f * th),
              s5 = std::sin(5.0f * th);
  // Harmonic n gains a factor n from the derivative, so 297 becomes 891 and 125 becomes 625. The
  // factor k cancels the 1 / k of the elevation. Any change to the series in iwave_elev_stokes5
  // has to be repeated here.
  float dd;
  if (stokes5_finite_depth()) {
    dd = e * s1 + 2.0f * s.B22 * e2 * s2 + s.B31 * e3 * (s1 - 3.0f * s3) + e4 * (2.0f * s.B42 * s2 + 4.0f * s.B44 * s4) +
         e5 * (-(s.B53 + s.B55) * s1 + 3.0f * s.B53 * s3 + 5.0f * s.B55 * s5);
  } else {
    dd = e * s1 + e2 * s2 + 0.375f * e3 * (3.0f * s3 - s1) + 0.33333334f * e4 * (2.0f * s2 + 4.0f * s4) +
         0.0026041667f * e5 * (-422.0f * s1 + 891.0f * s3 + 625.0f * s5);
  }
  slope[0] = -s.cos_heading * dd;
  slope[1] = -s.sin_heading * dd;
  // p has z = 0, so the velocity is that of the mean level, not of the displaced surface.
  iwave_vel_stokes5(vel, p, t);
}

float iwave_phi_stokes5(const Point& p, float t) {
  const Stokes5State& s = stokes5_state;
  const Sums sm = sums(p, t);
  // The current's share grows linearly with the distance along the heading, so unlike the series
  // it is not periodic in space.
  return along(p[0], p[1]) * current() + sm.p / (s.k * std::sqrt(s.k));
}

float iwave_phit_stokes5(const Point& p, float t) { return phit_from(sums(p, t)); }

void iwave_dphidt_stokes5(const Point& p, float& phit, float (&vel)[3], float t) {
  // One summation feeds both results, which spares a second pass through the harmonics.
  const Sums sm = sums(p, t);
  phit = phit_from(sm);
  velocity_from(sm, vel);
}

// In solver units g = 1, so the elevation itself stands for g times the elevation.
float iwave_phieta_stokes5(const Point& p, float t) { return iwave_phit_stokes5(p, t) + iwave_elev_stokes5(p, t); }

void iwave_vel_stokes5(float (&vel)[3], const Point& p, float t) { velocity_from(sums(p, t), vel); }

void iwave_acc_stokes5(float (&acc)[3], const Point& p, float t) {
  const Stokes5State& s = stokes5_state;
  const Sums sm = sums(p, t);
  // A time derivative of the velocity brings n w, which explains the n^2 in the sums ah and az and
  // the factor w / sqrt(k). The steady current drops out.
  const float f = s.omega / std::sqrt(s.k);
  acc[0] = f * sm.ah * s.cos_heading;
  acc[1] = f * sm.ah * s.sin_heading;
  acc[2] = -f * sm.az;
}

void write_waves_stokes5(const WriteWavesStokes5Args& w) {
  const GetWavesStokes5Args& a = w.setup;
  const int lis = a.listing;
  const bool from_file = detail::wave_file_given(a.iwave_file);
  TableValues tv;
  if (from_file) {
    solve_file_wave(a);
  } else {
    tv = solve_input_wave(a, true);
  }
  Stokes5State& s = stokes5_state;
  // No ramp runs on this path, so the full amplitude is set by hand; without it the series would
  // show only the current.
  s.a_r = s.a;
  constexpr int kUnit = 20130128;
  const std::string name = "kelvoStokes.dat";
  auto fail = [&](const std::string& what) {
    // The message is fetched before any further output or the CLOSE, which could replace it.
    const std::string why = fio::last_iomsg();
    text_line(lis, "ERROR: The kinematics series " + name + " cannot be " + what + ":");
    text_line(lis, "       " + why);
    (void)fio::CLOSE(kUnit);
    STOP_PROGRAM(0);
  };
  fio::OpenSpec spec;
  spec.file = name;
  spec.status = "replace";
  spec.form = "formatted";
  if (fio::OPEN(kUnit, spec) != 0) fail("opened");
  if (!from_file) write_table(lis, tv);
  text_line(lis, std::string(90, '-'));
  text_line(lis, std::string("  time=     ") + "elev=       " + "vel-x=     " + "vel-y=      " + "vel-z=      " +
                     "acc-x=      " + "acc-y=      " + "acc-z=     " + "dphidt=     ");
  // solver units back into seconds and metres
  const float alen = a.alength, g = a.grav;
  // Velocities scale with sqrt(g L) and times with sqrt(L / g); accelerations scale with g and the
  // potential's time derivative with g L.
  const float tscale = std::sqrt(alen / g), vscale = std::sqrt(g * alen);
  const double period = kTwoPi / static_cast<double>(s.omega) * tscale;
  // rows at 0, 0.25, ... up to the first quarter second at or after the end of the period
  // (rounding of the period's last bits does not add a row)
  const int last = static_cast<int>(std::ceil(4.0 * period - 1.0e-4));
  const Point p = {w.xmtn, w.ymtn, w.zmtn};
  for (int i = 0; i <= last; ++i) {
    const float tsec = 0.25f * static_cast<float>(i);
    const float t = tsec / tscale;
    const float eta = iwave_elev_stokes5(p, t) * alen;
    float acc[3], vel[3], phit;
    iwave_acc_stokes5(acc, p, t);
    iwave_dphidt_stokes5(p, phit, vel, t);
    for (float& v : vel) v *= vscale;
    for (float& v : acc) v *= g;
    phit *= g * alen;
    (void)(fio::Writer(lis, "(F6.2,8F12.5)") << tsec << eta << vel[0] << vel[1] << vel[2] << acc[0] << acc[1]
                                             << acc[2] << phit)
        .finish();
    // The file leaves out the two y components that the listing shows. A failed write ends the run
    // at that row.
    if ((fio::Writer(kUnit, "(F6.2,6F12.5)") << tsec << eta << vel[0] << vel[2] << acc[0] << acc[2] << phit)
            .finish() != 0)
      fail("written");
  }
  text_line(lis, std::string(91, '-'));
  if (fio::CLOSE(kUnit) != 0) fail("written");
  detail::end_series_run(lis, 0);
}

int write_waves_stokes5_setup(const GetWavesArgs& a) {
  // There is no return statement because write_waves_stokes5 does not come back.
  const float* m = a.inp.mtn_input;
  write_waves_stokes5({setup_args(a), m[0], m[1], m[2]});
}

}  // namespace kelvo::waves
