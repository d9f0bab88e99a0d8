/*
 * Reads a binary file of wave spectra and evaluates elevation, potential, velocity and local
 * acceleration at a point. The constructor reads the header, sizes the arrays and calls
 * update_time, which loads up to four neighbouring time steps and interpolates the complex
 * amplitudes. The evaluation methods all go through sums, which adds up the modes at the time last
 * set, so update_time must come before a query at a new time. The first failure is kept as a
 * message; from then on update_time does nothing and sums returns zeros. Queries write to scratch
 * arrays of the object, so concurrent queries on one object would disturb each other.
 */
#include "waves/swd_reader.hpp"

#include "waves/vmath.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <sstream>

namespace kelvo::waves {

namespace {

constexpr float kMagic = 37.0221f;
constexpr int kFormat = 100;

std::string num(double v) {
  std::ostringstream o;
  o.precision(9);
  o << v;
  return o.str();
}

// Strips the blanks and NUL characters that fill up the fixed-width strings of the header.
std::string trim_right(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

}  // namespace

// The 7th-degree Hermite polynomial on [0, 1] from value, first, second and third derivative at
// both ends (derivatives with respect to the fraction): coefficients c0 .. c7.
template <class T>
static void hermite7(const T (&a)[4], const T (&b)[4], T (&c)[8]) {
  // The lower four coefficients are the Taylor terms at s = 0. r0 to r3 are what is then still
  // lacking at s = 1 in value and derivatives, and the upper four supply it without touching s =
  // 0. For r0 = 1 alone they are 35, -84, 70 and -20, which add up to 1 and have zero slope at s =
  // 1.
  c[0] = a[0], c[1] = a[1], c[2] = a[2] / 2.0, c[3] = a[3] / 6.0;
  const T r0 = b[0] - (c[0] + c[1] + c[2] + c[3]);
  const T r1 = b[1] - (c[1] + 2.0 * c[2] + 3.0 * c[3]);
  const T r2 = b[2] - (2.0 * c[2] + 6.0 * c[3]);
  const T r3 = b[3] - 6.0 * c[3];
  c[4] = 35.0 * r0 - 15.0 * r1 + 2.5 * r2 - r3 / 6.0;
  c[5] = -84.0 * r0 + 39.0 * r1 - 7.0 * r2 + r3 / 2.0;
  c[6] = 70.0 * r0 - 34.0 * r1 + 6.5 * r2 - r3 / 2.0;
  c[7] = -20.0 * r0 + 10.0 * r1 - 2.0 * r2 + r3 / 6.0;
}

// Interpolates between f[1] and f[2] at the fraction s of the step. f holds values and g time
// derivatives at four successive steps; the outer two serve as neighbours and are not read by the
// cubic. rate is per second, so derivatives in s are divided by dt, which must not be zero.
template <class T>
void swd_interpolate(int ipol, const T (&f)[4], const T (&g)[4], double dt, double s, T& value, T& rate) {
  if (ipol == 1) {  // cubic Hermite of the values and slopes at both ends
    // a and b measure how far the end slopes depart from the chord. At s = 0 the rate reduces to
    // (df + a) / dt = g[1], at s = 1 to (df - b) / dt = g[2].
    const T df = f[2] - f[1];
    const T a = dt * g[1] - df, b = -dt * g[2] + df;
    const T m = a * (1.0 - s) + b * s;
    value = (1.0 - s) * f[1] + s * f[2] + s * (1.0 - s) * m;
    rate = df / dt + (1.0 - 2.0 * s) * m / dt + s * (1.0 - s) * (b - a) / dt;
    return;
  }
  if (ipol == 2) {  // curvature and its rate from the central differences of the slopes
    // Derivatives are scaled to the fraction s: the slope by dt, the curvature by dt^2 and its
    // rate by dt^3. The central differences already divide by 2 dt and dt^2, which leaves one
    // factor dt in each entry.
    const T a[4] = {f[1], dt * g[1], dt * (g[2] - g[0]) / 2.0, dt * (g[0] - 2.0 * g[1] + g[2])};
    const T b[4] = {f[2], dt * g[2], dt * (g[3] - g[1]) / 2.0, dt * (g[1] - 2.0 * g[2] + g[3])};
    T c[8];
    hermite7(a, b, c);
    // Value and derivative run through one Horner loop. c[0] has no derivative, so it enters the
    // value alone after the loop.
    T v = c[7], r = 7.0 * c[7];
    for (int k = 6; k >= 1; --k) {
      v = v * s + c[k];
      r = r * s + static_cast<double>(k) * c[k];
    }
    value = v * s + c[0];
    rate = r / dt;
    return;
  }
  // quintic: values and slopes at both ends, curvatures from the neighbouring steps
  const double q = dt / 4.0;
  const T q1 = g[1] * dt;
  const T q2 = f[0] - 2.0 * f[1] + f[2] + (g[0] - g[2]) * q;
  const T q3 = -3.0 * f[0] - 3.0 * f[1] + 5.0 * f[2] + f[3] - (3.0 * g[0] + 23.0 * g[1] + 13.0 * g[2] + g[3]) * q;
  const T q4 = 3.0 * f[0] + 7.0 * f[1] - 8.0 * f[2] - 2.0 * f[3] + (3.0 * g[0] + 30.0 * g[1] + 25.0 * g[2] + 2.0 * g[3]) * q;
  const T q5 = -f[0] - 3.0 * f[1] + 3.0 * f[2] + f[3] - (g[0] + 11.0 * g[1] + 11.0 * g[2] + g[3]) * q;
  // At s = 1 the factors of f[0], f[1], f[3] and of the slopes cancel and f[2] is left with factor
  // 1, so successive steps join without a jump.
  value = f[1] + s * (q1 + s * (q2 + s * (q3 + s * (q4 + s * q5))));
  rate = g[1] + s * (2.0 * q2 + s * (3.0 * q3 + s * (4.0 * q4 + s * 5.0 * q5))) / dt;
}

// The template body lives in this source file, so other translation units can link just the types
// instantiated here.
template void swd_interpolate<double>(int, const double (&)[4], const double (&)[4], double, double, double&,
                                      double&);
template void swd_interpolate<std::complex<double>>(int, const std::complex<double> (&)[4],
                                                    const std::complex<double> (&)[4], double, double,
                                                    std::complex<double>&, std::complex<double>&);

namespace {

// Z and dZ/dz of n modes of wave numbers k at z (at or below the level, or the exponential
// itself above it): deep water Z = e^{k z}; finite depth Z = e^{k z} (1 + e^{-2 k (z + d)}) ib,
// dZ/dz = k e^{k z} (1 - e^{-2 k (z + d)}) ib with ib = 1 / (1 + e^{-2 k d}) and zd = -2 (z + d);
// single precision, in lane loops.
KELVO_WAVE_VARIANTS void vertical_modes(int n, const float* __restrict k, const float* __restrict ib, float z,
                                        float zd, bool finite, float* __restrict zb, float* __restrict zpb) {
  if (finite) {
    for (int v = 0; v < n; ++v) {
      // At the sea floor z = -d the second exponential is 1, so dZ/dz vanishes there. For k = 0
      // both exponentials are 1 and ib = 1/2, which gives Z = 1 and dZ/dz = 0.
      const float a = detail::exp_f(k[v] * z), c = detail::exp_f(k[v] * zd);
      zb[v] = a * (1.0f + c) * ib[v];
      zpb[v] = k[v] * a * (1.0f - c) * ib[v];
    }
  } else {
    for (int v = 0; v < n; ++v) {
      const float a = detail::exp_f(k[v] * z);
      zb[v] = a;
      zpb[v] = k[v] * a;
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction and the header

SpectralWaveData::SpectralWaveData(const std::string& file, double x0, double y0, double t0, double beta_deg,
                                   double rho, const SwdOptions& opt)
    : file_(file), x0_(x0), y0_(y0), t0_(t0), beta_(beta_deg), rho_(rho), opt_(opt) {
  const double b = beta_deg * (M_PI / 180.0);
  cb_ = std::cos(b), sb_ = std::sin(b);
  // Nothing is thrown for bad input. The constructor returns early with the message stored, and
  // the caller has to ask error_raised before using the object.
  if (t0 < 0.0) {
    fail("the time offset t0 = " + num(t0) + " s is negative");
    return;
  }
  if (opt.ipol < 0 || opt.ipol > 2) {
    fail("the time interpolation ipol = " + std::to_string(opt.ipol) + " is not 0, 1 or 2");
    return;
  }
  read_header();
  if (error_raised()) return;
  // Sets the amplitudes for the caller's time 0, so that queries work before the first explicit
  // update_time.
  update_time(0.0);
}

void SpectralWaveData::fail(const std::string& why) {
  // The first message is kept because later ones are often mere consequences of it.
  if (error_.empty()) error_ = "SWD ERROR: " + why + " (file " + trim_right(file_) + ")";
}

void SpectralWaveData::read_header() {
  const std::string name = trim_right(file_);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(name, ec)) {
    fail("the file cannot be opened");
    return;
  }
  in_.open(name, std::ios::binary);
  if (!in_) {
    fail("the file cannot be opened");
    return;
  }
  const auto size = static_cast<std::int64_t>(std::filesystem::file_size(name, ec));
  bool short_header = false;
  // After a short read the remaining reads do nothing and yield their default values. Parsing can
  // thus run on, and the range checks are skipped, until the one test after the switch reports the
  // truncated header.
  auto raw = [&](void* p, std::size_t n) {
    if (short_header) return;
    in_.read(static_cast<char*>(p), static_cast<std::streamsize>(n));
    if (!in_) short_header = true;
  };
  auto i32 = [&] { std::int32_t v = 0; raw(&v, 4); return static_cast<int>(v); };
  auto f32 = [&] { float v = 0; raw(&v, 4); return static_cast<double>(v); };
  auto chars = [&](std::size_t n) { std::string s(n, ' '); raw(s.data(), n); return s; };
  float magic = 0;
  raw(&magic, 4);
  if (!short_header && magic != kMagic) {
    fail("the file does not begin with the magic number 37.0221 of a little-endian SWD file");
    return;
  }
  fmt_ = i32();
  if (!short_header && fmt_ != kFormat) {
    fail("unknown format code fmt = " + std::to_string(fmt_) + " (expected 100)");
    return;
  }
  shp_ = i32(), amp_ = i32();
  prog_ = chars(30), date_ = chars(20);
  nid_ = i32();
  // Bounded by the file size before a string of this length is allocated.
  if (!short_header && (nid_ < 0 || nid_ > size)) {
    fail("the description length nid = " + std::to_string(nid_) + " does not fit the file");
    return;
  }
  cid_ = chars(static_cast<std::size_t>(std::max(nid_, 0)));
  grav_ = f32(), lscale_ = f32();
  nstrip_ = i32(), nsteps_ = i32();
  dt_ = f32();
  order_ = i32();
  std::int64_t nfield_extra = 0;  // the sea-floor amplitudes of shape 3
  // The fields must be read in the order of the file. The comma operator evaluates left to right,
  // so it keeps that order within a line.
  switch (shp_) {
    case 1: n_ = i32(), dk_ = f32(); break;
    case 2: n_ = i32(), dk_ = f32(), d_ = f32(); break;
    case 3: {
      n_ = i32();
      const int nh = i32();
      dk_ = f32();
      (void)i32();  // isf
      const int nsf = i32();
      if (!short_header && (nsf < 0 || nsf > size)) {
        fail("the sea-floor point count nsf = " + std::to_string(nsf) + " does not fit the file");
        return;
      }
      if (!short_header && nsf > 1 && (nh < 0 || nh > size)) {
        fail("the sea-floor component count nh = " + std::to_string(nh) + " does not fit the file");
        return;
      }
      for (int i = 0; i < 2 * nsf; ++i) (void)f32();
      if (amp_ < 3 && nsf > 1) nfield_extra = 2 * (static_cast<std::int64_t>(nh) + 1);
      break;
    }
    case 4: nx_ = i32(), ny_ = i32(), dkx_ = f32(), dky_ = f32(); break;
    case 5: nx_ = i32(), ny_ = i32(), dkx_ = f32(), dky_ = f32(), d_ = f32(); break;
    case 6: {
      n_ = i32(), d_ = f32();
      // A component takes four 4-byte numbers. The product is formed in 64 bits, so a large count
      // cannot wrap round and pass.
      if (!short_header && (n_ < 0 || 16ll * n_ > size)) {
        fail("the component count n = " + std::to_string(n_) + " does not fit the file");
        return;
      }
      for (int i = 0; i < n_ && !short_header; ++i) {
        a_amp_.push_back(f32()), a_k_.push_back(f32()), a_gam_.push_back(f32()), a_phs_.push_back(f32());
      }
      break;
    }
    default:
      if (!short_header) {
        fail("unknown shape class shp = " + std::to_string(shp_));
        return;
      }
  }
  if (short_header) {
    fail("the file ends inside its header");
    return;
  }
  // Offset of time step 1, from which load_step computes its seek positions.
  header_bytes_ = static_cast<std::int64_t>(in_.tellg());
  if (amp_ != 1 && amp_ != 3) {
    fail("the amplitude kind amp = " + std::to_string(amp_) + " is not supported (1 or 3)");
    return;
  }
  // From here on n_ is the count in x for long-crested and short-crested shapes alike.
  if (shp_ == 4 || shp_ == 5) n_ = nx_;
  if (n_ < 0 || ny_ < 0) {
    fail("negative component counts in the header");
    return;
  }
  // the components used
  const int nmax_x = n_;
  if (opt_.nsumx > nmax_x) {
    fail("nsumx = " + std::to_string(opt_.nsumx) + " asks for more than the " + std::to_string(nmax_x) +
         " x components of the file");
    return;
  }
  if ((shp_ == 4 || shp_ == 5) && opt_.nsumy > ny_) {
    fail("nsumy = " + std::to_string(opt_.nsumy) + " asks for more than the " + std::to_string(ny_) +
         " y components of the file");
    return;
  }
  // A negative nsumx or nsumy selects all the components. Zero keeps just the mode with index 0 in
  // that direction.
  nux_ = opt_.nsumx < 0 ? nmax_x : opt_.nsumx;
  nuy_ = opt_.nsumy < 0 ? ny_ : std::min(opt_.nsumy, ny_);
  // the vertical functions above z = 0
  if (shp_ == 6) {
    if (opt_.norder > 2) {
      fail("norder = " + std::to_string(opt_.norder) + " is not a scheme of an Airy file (-1, 0, 1 or 2)");
      return;
    }
  } else {
    // norder = 0 takes the order of the file, a negative result means the exact exponential, and
    // otherwise at least one term is kept. With order_ = 2 and norder = 0 the series is 1 + k z;
    // with norder = -1 the exponential is used.
    const int q = opt_.norder != 0 ? opt_.norder : order_;
    q_above_ = q < 0 ? 0 : std::max(q, 1);
  }
  if (shp_ == 6) {
    tmax_ = std::numeric_limits<double>::max();
    for (int j = 0; j < n_; ++j) {
      const double k = a_k_[j];
      // Linear dispersion: w^2 = g k tanh(k d) in finite depth, w^2 = g k in deep water. The
      // components are evaluated in closed form, so there is no last time.
      a_om_.push_back(d_ > 0.0 ? std::sqrt(k * grav_ * std::tanh(k * d_)) : std::sqrt(std::fabs(k) * grav_));
    }
    h_.assign(n_, 0.0), ht_ = h_, c_ = h_, ct_ = h_;
    return;
  }
  if (shp_ == 3) return;  // described for its shape class only; not evaluated
  if (nsteps_ < 1) {
    fail("the file holds no time step (nsteps = " + std::to_string(nsteps_) + ")");
    return;
  }
  // A single step needs no dt. The negated test refuses a NaN as well as zero and negative steps.
  if (nsteps_ > 1 && !(dt_ > 0.0)) {
    fail("the time step dt = " + num(dt_) + " is not positive");
    return;
  }
  // The complex values of one field of a step, (2 ny + 1)(nx + 1) or n + 1, counted in 64 bits
  // (exact for any counts of the header) and bounded by the file before anything is sized
  // from them.
  const bool short_crested = shp_ == 4 || shp_ == 5;
  const std::int64_t nval = short_crested ? (2 * static_cast<std::int64_t>(ny_) + 1) * (static_cast<std::int64_t>(nx_) + 1)
                                          : static_cast<std::int64_t>(n_) + 1;
  const std::string counts = short_crested ? "nx = " + std::to_string(nx_) + " and ny = " + std::to_string(ny_)
                                           : "n = " + std::to_string(n_);
  if (nval > (size - header_bytes_) / 8) {
    fail("the file ends inside time step 1 of " + std::to_string(nsteps_) + ": the component counts " + counts +
         " ask for " + std::to_string(nval) + " values a field, the file holds " + std::to_string(size) + " bytes");
    return;
  }
  if (nval > std::numeric_limits<int>::max()) {
    fail("the component counts " + counts + " ask for " + std::to_string(nval) + " values a field, more than " +
         std::to_string(std::numeric_limits<int>::max()));
    return;
  }
  nval_ = static_cast<int>(nval);
  // A step stores elevation amplitudes and their rates and, for amp below 3, potential amplitudes
  // and their rates. A complex value takes 8 bytes, so n = 100 with amp = 1 gives 4 * 101 * 8 =
  // 3232 bytes a step.
  const int nfields = amp_ < 3 ? 4 : 2;
  step_bytes_ = 8 * (static_cast<std::int64_t>(nfields) * nval_ + nfield_extra);
  // the steps the file holds whole, compared without forming nsteps times the step length
  const std::int64_t whole = (size - header_bytes_) / step_bytes_;
  if (whole < nsteps_) {
    fail("the file ends inside time step " + std::to_string(whole + 1) + " of " + std::to_string(nsteps_));
    return;
  }
  // The latest time in the caller's clock, which starts t0 after the file's own zero.
  tmax_ = (nsteps_ - 1) * dt_ - t0_;
  if (tmax_ < 0.0) {
    fail("the time offset t0 = " + num(t0_) + " s lies beyond the last time step of the file");
    return;
  }
  // wave numbers of the modes and their depth factors
  kmod_.resize(nval_);
  // jy runs fastest, with 2 ny + 1 values for each jx, so the mean mode jx = jy = 0 sits at index
  // ny. sums and split_amplitudes rely on the same layout.
  if (shp_ == 4 || shp_ == 5) {
    for (int jx = 0; jx <= nx_; ++jx)
      for (int jy = -ny_; jy <= ny_; ++jy)
        kmod_[(jy + ny_) + (2 * ny_ + 1) * jx] = std::hypot(jx * dkx_, jy * dky_);
  } else {
    for (int j = 0; j <= n_; ++j) kmod_[j] = j * dk_;
  }
  // The value 1 is the deep-water limit of both factors, so they need computing just for a
  // positive depth.
  tanh_kd_.assign(nval_, 1.0), inv1b_.assign(nval_, 1.0);
  if (d_ > 0.0)
    for (int v = 0; v < nval_; ++v) {
      tanh_kd_[v] = std::tanh(kmod_[v] * d_);
      inv1b_[v] = 1.0 / (1.0 + std::exp(-2.0 * kmod_[v] * d_));
    }
  zb_.resize(nval_), zpb_.resize(nval_);
  // Single-precision copies for the lane loop in vertical_modes.
  kf_.resize(nval_), ib_f_.resize(nval_);
  for (int v = 0; v < nval_; ++v) kf_[v] = static_cast<float>(kmod_[v]), ib_f_[v] = static_cast<float>(inv1b_[v]);
  yr_.resize(2 * ny_ + 1), yi_.resize(2 * ny_ + 1);
  h_.assign(nval_, 0.0), ht_ = h_, c_ = h_, ct_ = h_;
}

// ---------------------------------------------------------------------------------------------
// Time

bool SpectralWaveData::load_step(int step, std::vector<Stored>& into) {
  const int nfields = amp_ < 3 ? 4 : 2;
  into.resize(static_cast<std::size_t>(nfields) * nval_);
  // An earlier failed read leaves error bits in the stream that would make the seek fail as well.
  // step counts from 0, while the message counts from 1.
  in_.clear();
  in_.seekg(header_bytes_ + static_cast<std::int64_t>(step) * step_bytes_);
  in_.read(reinterpret_cast<char*>(into.data()), static_cast<std::streamsize>(into.size() * sizeof(Stored)));
  if (!in_) {
    fail("time step " + std::to_string(step + 1) + " cannot be read");
    return false;
  }
  return true;
}

void SpectralWaveData::airy_amplitudes(double t) {
  for (int j = 0; j < n_; ++j) {
    const double w = a_om_[j];
    const Cplx e = std::polar(1.0, w * t + a_phs_[j]);
    h_[j] = a_amp_[j] * e;
    // The potential amplitude i g A / w makes its time derivative equal to -g h, the linear
    // free-surface condition, which the next line uses directly. The test keeps a component with w
    // = 0 from dividing by zero.
    c_[j] = w > 0.0 ? Cplx(0.0, grav_ * a_amp_[j] / w) * e : Cplx(0.0);
    ct_[j] = -grav_ * h_[j];
    ht_[j] = Cplx(0.0, w) * h_[j];
  }
}

void SpectralWaveData::update_time(double ta) {
  if (error_raised()) return;
  // ta is the caller's time; from here on t is measured on the file's clock.
  const double t = ta + t0_;
  t_ = t;
  if (shp_ == 6) {
    if (t < 0.0) fail("the time " + num(ta) + " s lies before the start of the file");
    airy_amplitudes(t);
    split_amplitudes();
    return;
  }
  if (shp_ == 3) return;
  const double tlast = (nsteps_ - 1) * dt_;
  // Rounding in the caller's time may push it slightly past either end. A hundred-thousandth of a
  // step is let through, and the clamp on s below brings it back into the range.
  const double tol = 1.0e-5 * (dt_ > 0.0 ? dt_ : 1.0);
  if (t < -tol || t > tlast + tol) {
    fail("the time " + num(ta) + " s lies outside the file's times 0 to " + num(tmax_) + " s");
    return;
  }
  int i = 0;
  double s = 0.0;
  if (nsteps_ > 1) {
    // The last interval starts at step nsteps - 2, so the final time is reached with s = 1. For 11
    // steps of 0.5 s, t = 5.0 gives i = 9 and s = 1, and t = 2.3 gives i = 4 and s = 0.6.
    i = std::clamp(static_cast<int>(std::floor(t / dt_)), 0, nsteps_ - 2);
    s = std::clamp(t / dt_ - i, 0.0, 1.0);
  }
  // hold steps i - 1 .. i + 2 (those that exist)
  int want[4];
  for (int k = 0; k < 4; ++k) {
    const int st = i - 1 + k;
    want[k] = (st >= 0 && st < nsteps_) ? st : -1;
  }
  int slot_of[4] = {-1, -1, -1, -1};
  bool used[4] = {false, false, false, false};
  // Steps already in memory keep their slots. When time moves on by one interval, up to three of
  // the four are found here and one has to be read.
  for (int k = 0; k < 4; ++k)
    for (int h = 0; h < 4 && want[k] >= 0; ++h)
      if (held_step_[h] == want[k]) slot_of[k] = h, used[h] = true;
  for (int k = 0; k < 4; ++k) {
    if (want[k] < 0 || slot_of[k] >= 0) continue;
    // A free slot exists, since at most three of the four slots can belong to the other wanted
    // steps.
    int h = 0;
    while (used[h]) ++h;
    used[h] = true, slot_of[k] = h;
    // The label is cleared before the read, so a failure cannot leave the slot marked with a step
    // it no longer holds.
    held_step_[h] = -1;
    if (!load_step(want[k], held_[h])) return;
    held_step_[h] = want[k];
  }
  const int nfields = amp_ < 3 ? 4 : 2;
  const int ipol = opt_.ipol;
  // Fields come in pairs of a value and its rate: 0 and 1 for the elevation, 2 and 3 for the
  // potential.
  for (int field = 0; field < nfields; field += 2) {
    std::vector<Cplx>& val = field == 0 ? h_ : c_;
    std::vector<Cplx>& rate = field == 0 ? ht_ : ct_;
    for (int v = 0; v < nval_; ++v) {
      Cplx f[4], g[4];
      for (int k = 0; k < 4; ++k) {
        if (slot_of[k] < 0) continue;
        const std::vector<Stored>& st = held_[slot_of[k]];
        f[k] = Cplx(st[field * nval_ + v]);
        g[k] = Cplx(st[(field + 1) * nval_ + v]);
      }
      // With one step the state does not vary between steps. Leaving here also avoids the
      // divisions by dt, which may be zero in such a file.
      if (nsteps_ == 1) {
        val[v] = f[1], rate[v] = g[1];
        continue;
      }
      // steps beyond the file's ends
      auto pad = [&](int o, int a, int b, int c, bool have_c) {
        // The slope is continued linearly and the value integrated with the mean of both end
        // slopes. For o = 0, f[1] - dt/2 (g[0] + g[1]) with g[0] = 2 g[1] - g[2] gives this
        // expression; sgn mirrors it for the other end.
        if (ipol == 0) {  // constant acceleration
          const double sgn = o == 0 ? 1.0 : -1.0;
          f[o] = f[a] + sgn * (g[b] - 3.0 * g[a]) * (dt_ / 2.0);
          g[o] = 2.0 * g[a] - g[b];
        } else if (have_c) {  // the parabola through the three nearest steps
          // For values 1, 4 and 9, counted from the nearest step, this gives 3 - 12 + 9 = 0, the
          // next square down.
          f[o] = 3.0 * f[a] - 3.0 * f[b] + f[c];
          g[o] = 3.0 * g[a] - 3.0 * g[b] + g[c];
        } else {
          f[o] = 2.0 * f[a] - f[b];
          g[o] = 2.0 * g[a] - g[b];
        }
      };
      // o is the missing step, a the nearest one and c the farthest. The last argument tests the
      // slots rather than f, so a step filled in by the first call never counts as file data in
      // the second; a file of two steps is extended by straight lines at both ends.
      if (slot_of[0] < 0) pad(0, 1, 2, 3, slot_of[3] >= 0);
      if (slot_of[3] < 0) pad(3, 2, 1, 0, slot_of[0] >= 0);
      swd_interpolate(ipol, f, g, dt_, s, val[v], rate[v]);
    }
  }
  // Without potential fields in the file, c_ and ct_ are kept at zero.
  if (nfields == 2)
    for (int v = 0; v < nval_; ++v) c_[v] = ct_[v] = 0.0;
  split_amplitudes();
}

void SpectralWaveData::split_amplitudes() {
  // sums reads these separate real and imaginary arrays for the gridded shapes, so this must run
  // after each change of h_, c_ or ct_. ht_ is not split because sums does not use it.
  const std::size_t n = h_.size();
  hr_.resize(n), hi_.resize(n), cr_.resize(n), ci_.resize(n), tr_.resize(n), ti_.resize(n);
  for (std::size_t v = 0; v < n; ++v) {
    hr_[v] = h_[v].real(), hi_[v] = h_[v].imag();
    cr_[v] = c_[v].real(), ci_[v] = c_[v].imag();
    tr_[v] = ct_[v].real(), ti_[v] = ct_[v].imag();
  }
  if (opt_.dc_bias || shp_ == 6 || n == 0) return;
  // Without dc_bias the mean mode is zeroed in the split copies alone; h_, c_ and ct_ keep it.
  const std::size_t v0 = (shp_ == 4 || shp_ == 5) ? static_cast<std::size_t>(ny_) : 0;  // jx = jy = 0
  hr_[v0] = hi_[v0] = cr_[v0] = ci_[v0] = tr_[v0] = ti_[v0] = 0.0;
}

// ---------------------------------------------------------------------------------------------
// Kinematics

struct SpectralWaveData::Sums {
  double eta = 0, ex = 0, ey = 0;                 // elevation and its slopes (file frame)
  double phi = 0, phit = 0, px = 0, py = 0, pz = 0, pxt = 0, pyt = 0, pzt = 0;
};

namespace {

// Vertical functions Z(z) and dZ/dz of one wave number: deep water when d <= 0.
struct Vertical {
  double z = 0;   // the point's z after the scheme above z = 0
  int q = 0;      // Taylor terms above z = 0 (0: exact)
  double d = -1;
  bool linear = false;  // shape 6, norder 1
  void at(double k, double tanh_kd, double& Z, double& Zp) const {
    if (z > 0.0 && linear) {
      // Continues Z from its value 1 and slope k tanh(k d) at z = 0, and dZ/dz from its own value
      // with the slope k^2.
      Z = 1.0 + tanh_kd * k * z;
      Zp = k * (tanh_kd + k * z);
      return;
    }
    if (z > 0.0 && q > 0) {
      // S is e^{k z} cut to q terms: q = 3 and k z = 0.2 give 1 + 0.2 + 0.02 = 1.22.
      double S = 1.0, term = 1.0;
      for (int p = 1; p < q; ++p) term *= k * z / p, S += term;
      if (d <= 0.0) {
        Z = S, Zp = k * S;
      } else {
        // cosh k(z + d) / cosh kd equals U e^{k z} + V e^{-k z}. The truncated S stands for the
        // growing exponential and 1 / S for the decaying one, so Z is still 1 at z = 0.
        const double U = 0.5 * (1.0 + tanh_kd), V = 1.0 - U, T = 1.0 / S;
        Z = U * S + V * T, Zp = k * (U * S - V * T);
      }
      return;
    }
    if (d <= 0.0) {
      Z = std::exp(k * z), Zp = k * Z;
      return;
    }
    // The ratio cosh k(z + d) / cosh kd is written with decaying exponentials, because the two
    // cosh would overflow for large k d although their quotient is moderate.
    const double a = std::exp(k * z), b = std::exp(-2.0 * k * d), c = std::exp(-2.0 * k * (z + d));
    Z = a * (1.0 + c) / (1.0 + b);
    Zp = k * a * (1.0 - c) / (1.0 + b);
  }
};

}  // namespace

double SpectralWaveData::vertical_z(double z) const {
  // This scheme holds the kinematics above the still-water level at their value for z = 0.
  if (shp_ == 6 && opt_.norder == 0) return std::min(z, 0.0);
  return z;
}

// The common evaluation. Its flags choose which group is summed: potential terms, their time
// derivatives or, with neither set, elevation and slopes. Results are in the file's axes, and
// vectors still have to pass through to_caller. With amp = 3 the potential groups stay zero.
SpectralWaveData::Sums SpectralWaveData::sums(double xa, double ya, double za, bool potential, bool rates) const {
  Sums r;
  if (error_raised() || shp_ == 3) return r;
  double x = 0, y = 0;
  to_file_frame(xa, ya, x, y);
  // potential: the sums of c; rates: those of dc/dt; neither: the elevation
  const bool pot = (potential || rates) && amp_ < 3;
  const bool want_c = potential, want_t = rates, want_h = !potential && !rates;
  Vertical vf;
  vf.d = d_, vf.q = q_above_, vf.z = vertical_z(za);
  vf.linear = shp_ == 6 && opt_.norder == 1;
  if (shp_ == 6) {
    if (opt_.norder == 2) {  // Wheeler stretching about the local elevation
      double eta = 0;
      for (int j = 0; j < n_; ++j) {
        const double kx = a_k_[j] * std::cos(a_gam_[j]), ky = a_k_[j] * std::sin(a_gam_[j]);
        eta += (h_[j] * std::polar(1.0, -(kx * x + ky * y))).real();
      }
      // Maps the surface z = eta to 0 and keeps the bottom at -d: with d = 20 and eta = 2, z = 2
      // gives 0, z = -9 gives -11 / 1.1 = -10 and z = -20 gives -20.
      vf.z = d_ > 0.0 ? (za - eta) / (1.0 + eta / d_) : za - eta;
    }
    for (int j = 0; j < std::min(nux_, n_); ++j) {
      const double k = a_k_[j];
      const double kx = k * std::cos(a_gam_[j]), ky = k * std::sin(a_gam_[j]);
      const Cplx E = std::polar(1.0, -(kx * x + ky * y));
      const Cplx he = h_[j] * E;
      // The field is the real part of h e^{-i(kx x + ky y)}. Its x derivative brings down -i kx,
      // and the real part of -i kx he is kx times the imaginary part of he.
      r.eta += he.real(), r.ex += kx * he.imag(), r.ey += ky * he.imag();
      if (!pot) continue;
      double Z = 0, Zp = 0;
      vf.at(k, d_ > 0.0 ? std::tanh(k * d_) : 1.0, Z, Zp);
      const Cplx ce = c_[j] * E;
      r.phi += ce.real() * Z, r.px += kx * ce.imag() * Z, r.py += ky * ce.imag() * Z, r.pz += ce.real() * Zp;
      if (!want_t) continue;
      const Cplx te = ct_[j] * E;
      r.phit += te.real() * Z, r.pxt += kx * te.imag() * Z, r.pyt += ky * te.imag() * Z, r.pzt += te.real() * Zp;
    }
    return r;
  }
  // shapes 1, 2, 4, 5: Z and dZ/dz of every mode first, in one lane loop
  const int nv = nval_;
  // The fast exponential route applies when no truncated series is in force. Long-crested waves
  // then form their exponentials by recursion in the mode loop, short-crested ones take them from
  // vertical_lanes.
  const bool lanes = pot && !(vf.z > 0.0 && vf.q > 0);
  const bool long_crested = shp_ == 1 || shp_ == 2;
  if (pot && !lanes) {
    for (int v = 0; v < nv; ++v) {
      double Z = 0, Zp = 0;
      vf.at(kmod_[v], tanh_kd_[v], Z, Zp);
      zb_[v] = static_cast<float>(Z), zpb_[v] = static_cast<float>(Zp);
    }
  } else if (lanes && !long_crested) {
    vertical_lanes(vf.z);
  }
  const double* hr = hr_.data();
  const double* hi = hi_.data();
  const double* cr = cr_.data();
  const double* ci = ci_.data();
  const double* tr = tr_.data();
  const double* ti = ti_.data();
  const float* zb = zb_.data();
  const float* zpb = zpb_.data();
  if (shp_ == 1 || shp_ == 2) {
    // X_j = e^{-i j dk x} by recursion
    const double c1 = std::cos(dk_ * x), s1 = -std::sin(dk_ * x);
    double xr = 1.0, xi = 0.0;
    // below the level: a = e^{k z}, c = e^{-2 k (z + d)} by recursion
    const bool finite = d_ > 0.0;
    // The same idea for the depth: e^{j dk z} is the j-th power of a1. For deep water cc1 is 0 and
    // not used.
    const double a1 = std::exp(dk_ * vf.z), cc1 = finite ? std::exp(-2.0 * dk_ * (vf.z + d_)) : 0.0;
    double a = 1.0, cc = 1.0;
    const double* ib = inv1b_.data();
    double eta = 0, ex = 0, ph = 0, px = 0, pz = 0, pt = 0, pxt = 0, pzt = 0;
    for (int j = 0; j <= nux_; ++j) {
      const double k = j * dk_;
      if (want_h) {
        eta += hr[j] * xr - hi[j] * xi;
        ex += k * (hr[j] * xi + hi[j] * xr);
      }
      if (pot) {
        double Z = 0, Zp = 0;
        if (!lanes) {
          Z = zb[j], Zp = zpb[j];
        } else if (finite) {
          Z = a * (1.0 + cc) * ib[j], Zp = k * a * (1.0 - cc) * ib[j];
        } else {
          Z = a, Zp = k * a;
        }
        // Stepped once per mode whichever branch supplied Z, so that a and cc still belong to
        // index j in the next round.
        a *= a1, cc *= cc1;
        if (want_c) {
          const double ce_r = cr[j] * xr - ci[j] * xi, ce_i = cr[j] * xi + ci[j] * xr;
          ph += ce_r * Z, px += k * ce_i * Z, pz += ce_r * Zp;
        }
        if (want_t) {
          const double te_r = tr[j] * xr - ti[j] * xi, te_i = tr[j] * xi + ti[j] * xr;
          pt += te_r * Z, pxt += k * te_i * Z, pzt += te_r * Zp;
        }
      }
      // nr holds the new real part because the imaginary part still needs the old xr.
      const double nr = xr * c1 - xi * s1;
      xi = xr * s1 + xi * c1, xr = nr;
    }
    r.eta = eta, r.ex = ex, r.phi = ph, r.px = px, r.pz = pz, r.phit = pt, r.pxt = pxt, r.pzt = pzt;
    return r;
  }
  // shapes 4 and 5: Y_{jy} = e^{-i jy dky y} for jy = -nuy .. nuy, X_{jx} by recursion
  const int w = 2 * ny_ + 1;
  {
    const double c1 = std::cos(dky_ * y), s1 = -std::sin(dky_ * y);
    double yr = 1.0, yi = 0.0;
    for (int jy = 0; jy <= nuy_; ++jy) {
      yr_[ny_ + jy] = yr, yi_[ny_ + jy] = yi;
      // The phase for -jy is the complex conjugate of the one for jy, so the recursion covers just
      // one half.
      yr_[ny_ - jy] = yr, yi_[ny_ - jy] = -yi;
      const double nr = yr * c1 - yi * s1;
      yi = yr * s1 + yi * c1, yr = nr;
    }
  }
  const double cx = std::cos(dkx_ * x), sx = -std::sin(dkx_ * x);
  double xr = 1.0, xi = 0.0;
  double eta = 0, ex = 0, ey = 0, ph = 0, px = 0, py = 0, pz = 0, pt = 0, pxt = 0, pyt = 0, pzt = 0;
  for (int jx = 0; jx <= nux_; ++jx) {
    const double kx = jx * dkx_;
    for (int iy = -nuy_; iy <= nuy_; ++iy) {
      const int v = (iy + ny_) + w * jx;
      const double ky = iy * dky_;
      const double er = xr * yr_[iy + ny_] - xi * yi_[iy + ny_], ei = xr * yi_[iy + ny_] + xi * yr_[iy + ny_];
      if (want_h) {
        const double him = hr[v] * ei + hi[v] * er;
        eta += hr[v] * er - hi[v] * ei, ex += kx * him, ey += ky * him;
      }
      if (!pot) continue;
      const double Z = zb[v], Zp = zpb[v];
      if (want_c) {
        const double ce_r = cr[v] * er - ci[v] * ei, ce_i = cr[v] * ei + ci[v] * er;
        ph += ce_r * Z, px += kx * ce_i * Z, py += ky * ce_i * Z, pz += ce_r * Zp;
      }
      if (!want_t) continue;
      const double te_r = tr[v] * er - ti[v] * ei, te_i = tr[v] * ei + ti[v] * er;
      pt += te_r * Z, pxt += kx * te_i * Z, pyt += ky * te_i * Z, pzt += te_r * Zp;
    }
    // Moves the x phase on to jx + 1 after the whole row of y components has used it.
    const double nr = xr * cx - xi * sx;
    xi = xr * sx + xi * cx, xr = nr;
  }
  r.eta = eta, r.ex = ex, r.ey = ey, r.phi = ph, r.px = px, r.py = py, r.pz = pz;
  r.phit = pt, r.pxt = pxt, r.pyt = pyt, r.pzt = pzt;
  return r;
}

// Z and dZ/dz of every mode at z (below or at the level, or the exponential itself above it):
// deep water Z = e^{k z}; finite depth Z = e^{k z} (1 + e^{-2 k (z + d)}) / (1 + e^{-2 k d}),
// dZ/dz = k e^{k z} (1 - e^{-2 k (z + d)}) / (1 + e^{-2 k d}); the exponentials in single
// precision in a lane loop.
void SpectralWaveData::vertical_lanes(double z) const {
  vertical_modes(nval_, kf_.data(), ib_f_.data(), static_cast<float>(z), static_cast<float>(-2.0 * (z + d_)),
                 d_ > 0.0, zb_.data(), zpb_.data());
}

void SpectralWaveData::to_file_frame(double xa, double ya, double& x, double& y) const {
  // Rotates by beta and shifts to the file's origin. With beta = 90 degrees the caller's point (1,
  // 0) becomes (x0, y0 - 1).
  x = x0_ + xa * cb_ + ya * sb_;
  y = y0_ - xa * sb_ + ya * cb_;
}

SwdVec SpectralWaveData::to_caller(double vx, double vy, double vz) const {
  // The inverse rotation without the shift, since vectors have no origin. With beta = 90 degrees
  // the file's (0, -1) becomes the caller's (1, 0).
  return {vx * cb_ - vy * sb_, vx * sb_ + vy * cb_, vz};
}

double SpectralWaveData::elev(double x, double y) const { return sums(x, y, 0.0, false, false).eta; }

SwdVec SpectralWaveData::grad_elev(double x, double y) const {
  const Sums s = sums(x, y, 0.0, false, false);
  return to_caller(s.ex, s.ey, 0.0);
}

double SpectralWaveData::phi(double x, double y, double z) const { return sums(x, y, z, true, false).phi; }

double SpectralWaveData::phi_t(double x, double y, double z) const { return sums(x, y, z, false, true).phit; }

SwdVec SpectralWaveData::grad_phi(double x, double y, double z) const {
  const Sums s = sums(x, y, z, true, false);
  return to_caller(s.px, s.py, s.pz);
}

SwdVec SpectralWaveData::acc_euler(double x, double y, double z) const {
  // Takes the time derivative of the velocity at a fixed point; the convective terms are not
  // included.
  const Sums s = sums(x, y, z, false, true);
  return to_caller(s.pxt, s.pyt, s.pzt);
}

// ---------------------------------------------------------------------------------------------
// Metadata

int SpectralWaveData::get_int(const std::string& key) {
  // An unknown key is recorded as an error of the whole object, so after a misspelt key the
  // evaluations return zeros too. The same holds for get_real and get_chr.
  if (key == "shp") return shp_;
  if (key == "amp") return amp_;
  if (key == "fmt") return fmt_;
  if (key == "order") return order_;
  if (key == "n") return n_;
  // Long-crested files have no separate x count, so nx answers with n. get_real does the same for
  // dkx with dk.
  if (key == "nx") return shp_ == 4 || shp_ == 5 ? nx_ : n_;
  if (key == "ny") return ny_;
  if (key == "nsteps") return nsteps_;
  if (key == "nstrip") return nstrip_;
  if (key == "nid") return nid_;
  fail("get_int: unknown key \"" + key + "\"");
  return 0;
}

double SpectralWaveData::get_real(const std::string& key) {
  if (key == "d") return d_;
  if (key == "dt") return dt_;
  if (key == "dk") return dk_;
  if (key == "dkx") return shp_ == 4 || shp_ == 5 ? dkx_ : dk_;
  if (key == "dky") return dky_;
  if (key == "grav") return grav_;
  if (key == "lscale") return lscale_;
  if (key == "tmax") return tmax_;
  // Given back on the caller's clock, as it was passed to update_time.
  if (key == "t") return t_ - t0_;
  if (key == "rho") return rho_;
  fail("get_real: unknown key \"" + key + "\"");
  return 0.0;
}

std::string SpectralWaveData::get_chr(const std::string& key) {
  if (key == "prog") return trim_right(prog_);
  if (key == "date") return trim_right(date_);
  if (key == "cid") return trim_right(cid_);
  if (key == "file") return trim_right(file_);
  fail("get_chr: unknown key \"" + key + "\"");
  return "";
}

}  // namespace kelvo::waves
