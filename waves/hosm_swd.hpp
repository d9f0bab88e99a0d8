#pragma once
// Wave-field objects over an HOSM coefficient file: a little-endian byte stream with a header
// of 15 items (88 + nid bytes) and, per stored step k (file time (k - 1) dt), four records of
// complex single-precision amplitudes: potential, its time derivative, elevation, its time
// derivative. HOSM_swd_1d takes long-crested files (ny = 0; records of nx + 1 values, mode 0
// discarded), HOSM_swd_2d short-crested ones ((nx + 1)(2 ny + 1) values, the y index fastest).
//
// An object holds a window of four consecutive steps and follows the simulation time:
// update_time(t) maps t to the file time t + t0, reads the steps it needs (skipping over those a
// long jump passes), extrapolates one step past the end of the data, and interpolates every
// amplitude in use and its derivative with a seventh-degree Hermite polynomial in time whose
// second and third derivatives are the central differences of the stored derivatives.
//
// Every refusal writes its lines to the message unit and stops the run. The objects work in the
// file's metres and seconds. The window state (steps read, end of data, value size) belongs to
// each object.
#include <array>
#include <cmath>
#include <complex>
#include <initializer_list>
#include <fstream>
#include <string>
#include <vector>

namespace kelvo::waves {

// The optional arguments of the constructors.
struct HosmOptions {
  float rho = 1025.0f;
  int nx_request = -1;  // negative: all x modes of the file
  int ny_request = -1;  // negative: all y modes (short-crested only)
  int msg_unit = 6;
};

using HosmVec = std::array<float, 3>;

// What hosm_get_info gives.
struct HosmInfo {
  std::string cid, prog, date;
  float tmax = 0, dt = 0;
  int nx = 0, ny = 0, nx_use = 0, ny_use = 0, nsteps = 0;
  float depth = 0, shortest = 0, longest = 0;
  int order = 0;
};

class HOSM_SWD {
 public:
  virtual ~HOSM_SWD() = default;
  HOSM_SWD(const HOSM_SWD&) = delete;
  HOSM_SWD& operator=(const HOSM_SWD&) = delete;

  // Brings the current amplitudes to the simulation time t (seconds).
  void update_time(float t);
  void hosm_get_info(HosmInfo& info) const;
  void close();

  // The wave field at the time of the last update_time, at a point in metres on the solver's
  // axes (z up from the still-water level); vectors come back on the solver's axes
  // (hosm_field.cpp).
  [[nodiscard]] virtual float phi(float x, float y, float z) const = 0;
  [[nodiscard]] virtual float phi_t(float x, float y, float z) const = 0;
  [[nodiscard]] virtual HosmVec grad_phi(float x, float y, float z) const = 0;
  [[nodiscard]] virtual HosmVec acc_euler(float x, float y, float z) const = 0;
  [[nodiscard]] virtual float elev(float x, float y) const = 0;
  [[nodiscard]] virtual float elev_t(float x, float y) const = 0;
  [[nodiscard]] virtual HosmVec grad_elev(float x, float y) const = 0;
  [[nodiscard]] virtual float pressure(float x, float y, float z) const = 0;
  // grad_phi and acc_euler at n points, out(3, n); each point gives the bits of the one-point
  // operation whatever the number of threads.
  virtual void grad_phi_points(int n, const float* x, const float* y, const float* z, float* out) const = 0;
  virtual void acc_euler_points(int n, const float* x, const float* y, const float* z, float* out) const = 0;
  // Diagnostics (hosm_output.cpp): the kinematics of the first 1, 2, ... modes at a point into a
  // comma-separated table, and the current amplitudes in the record layout of one stored step.
  virtual void convergence(float x, float y, float z, const std::string& file_name) const = 0;
  void state2init(const std::string& file_name) const;

  // fixed at construction
  std::string prog, date, file, cid;
  int unit = 0, msg_unit = 6, fmt = 0, nx = 0, ny = 0, nsteps = 0, nx_use = 0, ny_use = 0, order = 0;
  double depth = 0, dkx = 0, dky = 0, dt = 0, t0 = 0, x0 = 0, y0 = 0, t_file = 0, grav = 0, aux_real = 0, rho = 0;
  double cos_beta = 1, sin_beta = 0;
  // the time window (per object)
  int ring_head = 1, newest_step = 3, steps_read = 3;
  bool eof_reached = false;
  int value_bytes = 0;

  // Stored amplitude v (record order) of quantity q (0 potential, 1 its derivative, 2 elevation,
  // 3 its derivative) in window slot 1..4; the current amplitude at index v of the current array.
  [[nodiscard]] std::complex<float> stored(int q, int v, int slot) const { return win_[q][slot - 1][v]; }
  [[nodiscard]] std::complex<double> current(int q, int v) const { return cur_[q][v]; }
  [[nodiscard]] int stored_values() const { return nvals_; }
  [[nodiscard]] const std::complex<double>* current_data(int q) const { return cur_[q].data(); }

 protected:
  HOSM_SWD(const std::string& file_name, float x0, float y0, float t0, float beta_deg, const HosmOptions& o,
           bool short_crested);

 private:
  [[noreturn]] void fail(std::initializer_list<std::string> lines, bool constructor) const;
  [[noreturn]] void read_failure(bool constructor) const;
  bool read_record(int q, int slot);
  void advance() { ring_head = ring_head % 4 + 1; }
  [[nodiscard]] int ring(int level) const { return (ring_head - 1 + level) % 4 + 1; }  // level 0..3
  void interpolate(double a);

  bool two_d_ = false;
  int nvals_ = 0;  // stored values of one record
  int rvals_ = 0;  // values of one record in the file
  std::ifstream in_;
  std::vector<std::complex<float>> win_[4][4];  // [quantity][slot - 1]
  std::vector<std::complex<double>> cur_[4];
  std::vector<std::complex<float>> scratch_;
  std::vector<std::complex<double>> row_v_, row_r_;  // one x row of the short-crested interpolation
};

// Long-crested field: current arrays (1:nx) at index j - 1.
class HOSM_swd_1d : public HOSM_SWD {
 public:
  HOSM_swd_1d(const std::string& file_name, float x0, float y0, float t0, float beta_deg, const HosmOptions& o = {})
      : HOSM_SWD(file_name, x0, y0, t0, beta_deg, o, false) {
    tanh_dkd = depth < 0.0 ? 1.0 : std::tanh(depth * dkx);
    build_depth_table();
  }
  double tanh_dkd = 1.0;  // tanh(dkx depth); 1 in infinite depth

  float phi(float x, float y, float z) const override;
  float phi_t(float x, float y, float z) const override;
  HosmVec grad_phi(float x, float y, float z) const override;
  HosmVec acc_euler(float x, float y, float z) const override;
  float elev(float x, float y) const override;
  float elev_t(float x, float y) const override;
  HosmVec grad_elev(float x, float y) const override;
  float pressure(float x, float y, float z) const override;
  void grad_phi_points(int n, const float* x, const float* y, const float* z, float* out) const override;
  void acc_euler_points(int n, const float* x, const float* y, const float* z, float* out) const override;
  void convergence(float x, float y, float z, const std::string& file_name) const override;
  // t_file and every mode of the four current arrays, or mode j (1 .. nx), as 19F13.8 records.
  void write_state(int out_unit) const;
  void write_mode(int j, int out_unit) const;

  // lambda_j = (1 + tanh(j dkx depth)) / 2 of mode j at index j - 1, by the tanh addition
  // theorem from tanh_dkd; fixed at construction
  std::vector<double> lambda;

 private:
  void build_depth_table();
};

// Short-crested field: stored values (jy + ny) + (2 ny + 1) jx; current arrays (1:2, 0:ny, 0:nx)
// at index (half - 1) + 2 (k + (ny + 1) jx).
class HOSM_swd_2d : public HOSM_SWD {
 public:
  HOSM_swd_2d(const std::string& file_name, float x0, float y0, float t0, float beta_deg, const HosmOptions& o = {})
      : HOSM_SWD(file_name, x0, y0, t0, beta_deg, o, true) {
    build_depth_table();
  }

  float phi(float x, float y, float z) const override;
  float phi_t(float x, float y, float z) const override;
  HosmVec grad_phi(float x, float y, float z) const override;
  HosmVec acc_euler(float x, float y, float z) const override;
  float elev(float x, float y) const override;
  float elev_t(float x, float y) const override;
  HosmVec grad_elev(float x, float y) const override;
  float pressure(float x, float y, float z) const override;
  void grad_phi_points(int n, const float* x, const float* y, const float* z, float* out) const override;
  void acc_euler_points(int n, const float* x, const float* y, const float* z, float* out) const override;
  // Refused: writes its line and stops the run.
  void convergence(float x, float y, float z, const std::string& file_name) const override;
  // t_file and both halves of entry (m, i) of the four current arrays, one 19F13.8 record.
  void write_mode(int i, int m, int out_unit) const;

  // per entry (m, i) at index m + (ny + 1) i: |kappa| and (1 + tanh(|kappa| depth)) / 2; fixed
  // at construction
  std::vector<double> kappa, lambda;

 private:
  void build_depth_table();
};

}  // namespace kelvo::waves
