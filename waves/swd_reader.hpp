#pragma once
// Reader and evaluator of spectral wave data files (SWD): little-endian C-stream files holding a
// header and, per time step, the complex temporal amplitudes of the elevation h, its time
// derivative ht and (unless the amplitude kind is 3) of the potential c and its derivative ct.
//
// Shape classes read:
//   1  long-crested, infinite depth:   phi = sum_j Re{c_j e^{-i k_j x}} e^{k_j z},  k_j = j dk
//   2  long-crested, constant depth d:  Z_j = cosh k_j (z + d) / cosh k_j d
//   3  long-crested with a sea floor: header only (reported through get_int("shp"), not evaluated)
//   4  short-crested, infinite depth:  sum over jx = 0..nx, jy = -ny..ny of
//        Re{c_{jy,jx} e^{-i (jx dkx x + jy dky y)}} Z(k), k = sqrt((jx dkx)^2 + (jy dky)^2)
//   5  short-crested, constant depth d
//   6  a set of Airy components (amplitude, wave number, direction, phase), no time steps
// The elevation is sum Re{h E} with the same horizontal functions.
//
// Frames: the caller's earth-fixed point (xa, ya, z) and time ta map to the file's frame by
//   x - x0 = xa cos b + ya sin b,  y - y0 = -xa sin b + ya cos b,  t = ta + t0 (t0 >= 0),
// b the heading in degrees given to the constructor; vector results are turned back into the
// caller's frame. Everything is in the file's units (metres, seconds).
//
// Time: update_time interpolates every amplitude and its derivative to the requested time from
// the stored steps around it: ipol 0 a quintic matching values and slopes at both ends of the
// interval and curvatures estimated from the neighbouring steps (C2 in time), ipol 1 the cubic
// Hermite of values and slopes (C1), ipol 2 a seventh-degree Hermite whose second and third
// derivatives are the central differences of the stored slopes (C3; exact for amplitudes cubic
// in time). Only four steps are held; they are read from the file as the time moves.
//
// Above the still-water level (z > 0) the vertical functions follow norder: 0 the expansion
// order of the file, another positive value that order, as a Taylor polynomial in z of that
// many terms; negative: the exponential at the point itself. Shape 6 instead takes norder < 0
// exact, 0 z := min(z, 0), 1 linear extrapolation, 2 Wheeler stretching.
//
// A refused file or argument, or a time outside the file, raises the error flag with a message
// naming the file; the object then answers 0 to every evaluation.
//
// The evaluations share scratch arrays of the object: one object serves one thread at a time.
#include <array>
#include <complex>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace kelvo::waves {

using SwdVec = std::array<double, 3>;

struct SwdOptions {
  int nsumx = -1;  // x components used (negative: all of the file)
  int nsumy = -1;  // y components used (negative: all)
  int impl = 0;    // implementation request (0: chosen from the file)
  int ipol = 0;    // time interpolation, 0, 1 or 2
  int norder = 0;  // vertical functions above z = 0
  bool dc_bias = false;  // keep the spatially uniform components j = 0
};

class SpectralWaveData {
 public:
  SpectralWaveData(const std::string& file, double x0, double y0, double t0, double beta_deg, double rho,
                   const SwdOptions& opt);

  void update_time(double t);
  [[nodiscard]] double elev(double x, double y) const;
  // (d zeta/dx, d zeta/dy, 0)
  [[nodiscard]] SwdVec grad_elev(double x, double y) const;
  [[nodiscard]] double phi(double x, double y, double z) const;
  [[nodiscard]] double phi_t(double x, double y, double z) const;
  [[nodiscard]] SwdVec grad_phi(double x, double y, double z) const;
  // d grad(phi) / dt at the fixed point
  [[nodiscard]] SwdVec acc_euler(double x, double y, double z) const;

  // Metadata by key: "shp", "amp", "fmt", "order", "n", "nx", "ny", "nsteps", "nstrip";
  // "d", "dt", "dk", "dkx", "dky", "grav", "lscale", "tmax", "t"; "prog", "date", "cid", "file".
  // An unknown key raises the error flag.
  [[nodiscard]] int get_int(const std::string& key);
  [[nodiscard]] double get_real(const std::string& key);
  [[nodiscard]] std::string get_chr(const std::string& key);

  // The largest application time the file covers, in seconds (t0 taken off).
  [[nodiscard]] double tmax() const { return tmax_; }
  [[nodiscard]] bool error_raised() const { return !error_.empty(); }
  [[nodiscard]] const std::string& error_message() const { return error_; }
  void clear_error() { error_.clear(); }

 private:
  using Cplx = std::complex<double>;
  using Stored = std::complex<float>;
  struct Sums;  // the kinematic sums at one point (swd_reader.cpp)

  void fail(const std::string& why);
  void read_header();
  bool load_step(int step, std::vector<Stored>& into);
  void interpolate(double t);
  void airy_amplitudes(double t);
  [[nodiscard]] double vertical_z(double z) const;  // z for the vertical functions
  [[nodiscard]] Sums sums(double x, double y, double z, bool potential, bool rates) const;
  [[nodiscard]] SwdVec to_caller(double vx, double vy, double vz) const;
  void to_file_frame(double xa, double ya, double& x, double& y) const;

  // fixed at construction
  std::string file_;
  double x0_ = 0, y0_ = 0, t0_ = 0, beta_ = 0, cb_ = 1, sb_ = 0, rho_ = 1025;
  SwdOptions opt_;
  int fmt_ = 0, shp_ = 0, amp_ = 0, nid_ = 0, nstrip_ = 0, nsteps_ = 0, order_ = 0;
  std::string prog_, date_, cid_;
  double grav_ = 9.81, lscale_ = 1, dt_ = 0, tmax_ = 0;
  int n_ = 0, nx_ = 0, ny_ = 0;          // as in the file
  int nux_ = 0, nuy_ = 0;                // components used
  double dk_ = 0, dkx_ = 0, dky_ = 0, d_ = -1;
  int q_above_ = 0;                      // Taylor terms above z = 0; 0: exact exponential
  std::vector<double> a_amp_, a_k_, a_gam_, a_phs_, a_om_;  // shape 6
  // per mode (long-crested j; short-crested (jy + ny) + (2 ny + 1) jx): |k|, tanh |k| d and
  // 1 / (1 + e^{-2 |k| d}) (finite depth)
  std::vector<double> kmod_, tanh_kd_, inv1b_;
  std::int64_t header_bytes_ = 0, step_bytes_ = 0;
  int nval_ = 0;                         // complex values of one field of a step
  // state: the steps held and the current amplitudes
  mutable std::ifstream in_;
  std::array<int, 4> held_step_{-1, -1, -1, -1};
  std::array<std::vector<Stored>, 4> held_;
  std::vector<Stored> scratch_;
  double t_ = 0;
  std::vector<Cplx> h_, ht_, c_, ct_;
  // the current amplitudes split into real and imaginary parts for the sums (uniform parts
  // zeroed unless kept): h, c, dc/dt
  std::vector<double> hr_, hi_, cr_, ci_, tr_, ti_;
  // scratch of one evaluation: Z and dZ/dz per mode, the y functions of the short-crested sums
  std::vector<float> kf_, ib_f_;  // kmod_ and inv1b_ in single precision
  mutable std::vector<float> zb_, zpb_;
  mutable std::vector<double> yr_, yi_;
  void split_amplitudes();
  void vertical_lanes(double z) const;
  std::string error_;
};

// One interval of the time interpolation: f and its time derivative g at the four steps around
// the interval [t_1, t_2] (index 0 the step before it, 3 the step after), the step dt and the
// fraction s in [0, 1]; ipol as for SpectralWaveData. Returns f(t) and df/dt(t).
template <class T>
void swd_interpolate(int ipol, const T (&f)[4], const T (&g)[4], double dt, double s, T& value, T& rate);

}  // namespace kelvo::waves
