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
  }
  double tanh_dkd = 1.0;  // tanh(dkx depth); 1 in infinite depth
};

// Short-crested field: stored values (jy + ny) + (2 ny + 1) jx; current arrays (1:2, 0:ny, 0:nx)
// at index (half - 1) + 2 (k + (ny + 1) jx).
class HOSM_swd_2d : public HOSM_SWD {
 public:
  HOSM_swd_2d(const std::string& file_name, float x0, float y0, float t0, float beta_deg, const HosmOptions& o = {})
      : HOSM_SWD(file_name, x0, y0, t0, beta_deg, o, true) {}
};

}  // namespace kelvo::waves
