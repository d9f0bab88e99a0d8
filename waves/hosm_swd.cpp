#include "waves/hosm_swd.hpp"

#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "waves/iwave_messages.hpp"
#include "waves/wave_files.hpp"

namespace kelvo::waves {

namespace {

using detail::list_line;
using detail::text_line;

using Cf = std::complex<float>;
using Cd = std::complex<double>;

int next_unit() {
  static int unit = -10;  // the numbers a run time gives to units it chooses itself
  return unit--;
}

std::string fixed3(double v) { return fio::fstr("(F0.3)", static_cast<float>(v)); }

}  // namespace

void HOSM_SWD::fail(std::initializer_list<std::string> lines, bool constructor) const {
  list_line(msg_unit, std::string("ERROR in ") + (two_d_ ? "HOSM_swd_2d" : "HOSM_swd_1d") +
                          (constructor ? " :: constructor" : " :: update_time"));
  for (const std::string& l : lines) list_line(msg_unit, l);
  STOP_PROGRAM(0);
}

void HOSM_SWD::read_failure(bool constructor) const {
  list_line(msg_unit, std::string("ERROR in ") + (two_d_ ? "HOSM_swd_2d" : "HOSM_swd_1d") +
                          (constructor ? " :: constructor" : " :: update_time"));
  list_line(msg_unit, "Not able to read data from:", detail::trimmed_name(file));
  STOP_PROGRAM(0);
}

HOSM_SWD::HOSM_SWD(const std::string& file_name, float x0_arg, float y0_arg, float t0_arg, float beta_deg,
                   const HosmOptions& o, bool short_crested)
    : two_d_(short_crested) {
  msg_unit = o.msg_unit;
  if (t0_arg < 0.0f) fail({"The temporal seed t0 should be zero or positive", "t0 = " + fio::fstr("(G0)", t0_arg)}, true);
  t0 = t0_arg, x0 = x0_arg, y0 = y0_arg;
  file = file_name;
  file.resize(200, ' ');
  const std::string name = detail::trimmed_name(file);
  in_.open(name, std::ios::binary);
  if (!in_) {
    if (two_d_) {
      list_line(msg_unit, "ERROR in HOSM_self :: constructor");
      list_line(msg_unit, "Not able to open:");
      list_line(msg_unit, name);
      STOP_PROGRAM(0);
    }
    fail({"Not able to open:", name}, true);
  }
  unit = next_unit();
  // the header; the end of the file inside it is a failed read
  auto raw = [&](void* p, std::size_t n) {
    in_.read(static_cast<char*>(p), static_cast<std::streamsize>(n));
    if (!in_) read_failure(true);
  };
  auto i32 = [&] { std::int32_t v = 0; raw(&v, 4); return static_cast<int>(v); };
  auto f32 = [&] { float v = 0; raw(&v, 4); return static_cast<double>(v); };
  auto text = [&](std::size_t n) { std::string s(n, ' '); if (n > 0) raw(s.data(), n); return s; };
  prog = text(20), date = text(20);
  const int f = i32();
  if (f != 1) fail({"Input file: " + name, "fmt = " + std::to_string(f)}, true);
  fmt = f;
  const int nid = i32();
  if (nid < 0) read_failure(true);
  const std::string id = text(static_cast<std::size_t>(nid));
  cid = nid >= 2 ? id.substr(0, static_cast<std::size_t>(nid - 1)) : std::string();
  grav = f32(), aux_real = f32();
  rho = o.rho;
  nx = i32();
  if (nx < 0)  // no record layout has a negative mode count
    fail({"Input file: " + name, "Number of spectral components in SWD file = " + std::to_string(nx),
          "A negative number of spectral components cannot be read."},
         true);
  const int file_ny = i32();
  auto request = [&](int req, int have, int& use, const char* file_label, const char* req_label) {
    if (req >= 0) {
      if (req > have)
        fail({"Input file: " + name, std::string(file_label) + std::to_string(have),
              std::string(req_label) + std::to_string(req)},
             true);
      use = req;
    } else {
      use = have;
    }
  };
  if (!two_d_) {
    request(o.nx_request, nx, nx_use, "Number of spectral components in SWD file = ",
            "Number of requested spectral components   = ");
    if (file_ny != 0)
      fail({"Input file: " + name, "Number of spectral components in y-dir SWD file = " + std::to_string(file_ny),
            "This class can only handle long crested seas!"},
           true);
    ny = 0, ny_use = 0;
  } else {
    ny = file_ny;
    if (ny < 0)
      fail({"Input file: " + name, "Number of spectral components in SWD file (y-dir) = " + std::to_string(ny),
            "A negative number of spectral components cannot be read."},
           true);
    request(o.nx_request, nx, nx_use, "Number of spectral components in SWD file (x-dir) = ",
            "Number of requested spectral components (x-dir)   = ");
    request(o.ny_request, ny, ny_use, "Number of spectral components in SWD file (y-dir) = ",
            "Number of requested spectral components (y-dir)   = ");
  }
  order = i32();
  depth = f32(), dkx = f32(), dky = f32(), dt = f32();
  nsteps = i32();
  const double b = static_cast<double>(beta_deg) * M_PI / 180.0;
  cos_beta = std::cos(b), sin_beta = std::sin(b);
  // the window and the current arrays
  rvals_ = two_d_ ? (2 * ny + 1) * (nx + 1) : nx + 1;
  nvals_ = two_d_ ? rvals_ : nx;
  for (auto& q : win_)
    for (auto& s : q) s.assign(static_cast<std::size_t>(nvals_), Cf(0.0f));
  for (auto& c : cur_) c.assign(two_d_ ? static_cast<std::size_t>(2 * (ny + 1) * (nx + 1)) : nx, Cd(0.0));
  scratch_.resize(static_cast<std::size_t>(rvals_));
  // steps 1 to 3 into slots 2 to 4; the end of the file among them is a failed read
  const std::streamoff p1 = in_.tellg();
  for (int slot = 2; slot <= 4; ++slot)
    for (int q = 0; q < 4; ++q)
      if (!read_record(q, slot)) read_failure(true);
  const std::streamoff p2 = in_.tellg();
  value_bytes = static_cast<int>((p2 - p1) / (12 * static_cast<std::streamoff>(rvals_)));
  // slot 1: step 0, the parabola through steps 1 to 3 taken one step back
  for (auto& q : win_)
    for (int v = 0; v < nvals_; ++v) {
      const Cf x2 = q[1][v], x3 = q[2][v], x4 = q[3][v];
      q[0][v] = Cf(x4.real() + 3.0f * (x2.real() - x3.real()), x4.imag() + 3.0f * (x2.imag() - x3.imag()));
    }
  ring_head = 1, newest_step = 3, steps_read = 3, eof_reached = false, t_file = 0.0;
}

bool HOSM_SWD::read_record(int q, int slot) {
  if (two_d_) {  // the whole record is stored: read it in place
    std::vector<Cf>& dst = win_[q][slot - 1];
    in_.read(reinterpret_cast<char*>(dst.data()), static_cast<std::streamsize>(dst.size() * sizeof(Cf)));
    if (in_) return true;
    in_.clear();
    return false;
  }
  in_.read(reinterpret_cast<char*>(scratch_.data()), static_cast<std::streamsize>(scratch_.size() * sizeof(Cf)));
  if (!in_) {
    in_.clear();
    return false;
  }
  std::vector<Cf>& dst = win_[q][slot - 1];
  const int first = two_d_ ? 0 : 1;  // the long-crested mode 0 is discarded
  for (int v = 0; v < nvals_; ++v) dst[v] = scratch_[v + first];
  return true;
}

void HOSM_SWD::update_time(float t) {
  const double tf = static_cast<double>(t) + t0;
  t_file = tf;
  const double s = tf / dt;
  const int i = static_cast<int>(s - 1.0e-7 * dt);
  const double a = s - i;
  const int m = i + 3;
  int& L = newest_step;
  if (m < L)
    fail({"Time sequence is decreasing!", "Requested time is before current time window in memory.",
          " Time window in memory = [" + fixed3((L - 3) * dt - t0) + "," + fixed3((L - 2) * dt - t0) + "]",
          "User requested time = " + fio::fstr("(G0)", t)},
         false);
  if (m - L > 4) {  // pass over all but the last four missing steps
    const int skip = m - L - 4;
    std::streamoff p = in_.tellg();
    p += static_cast<std::streamoff>(skip) * 4 * rvals_ * value_bytes;
    in_.seekg(p - value_bytes);
    Cf one;
    in_.read(reinterpret_cast<char*>(&one), value_bytes > 0 ? std::min<int>(value_bytes, sizeof one) : 0);
    if (!in_ || value_bytes <= 0) read_failure(false);
    steps_read += skip, L += skip;
    for (int k = 0; k < skip % 4; ++k) advance();
  }
  if (!eof_reached && m > L) {
    for (int step = L + 1; step <= m; ++step) {
      if (!read_record(0, ring_head)) {  // no further step: extrapolate one
        eof_reached = true;
        advance();
        const int s1 = ring(0), s2 = ring(1), s3 = ring(2), s4 = ring(3);
        for (auto& q : win_)
          for (int v = 0; v < nvals_; ++v) {
            const Cf x1 = q[s1 - 1][v], x2 = q[s2 - 1][v], x3 = q[s3 - 1][v];
            q[s4 - 1][v] = Cf(x1.real() + 3.0f * (x3.real() - x2.real()), x1.imag() + 3.0f * (x3.imag() - x2.imag()));
          }
        break;
      }
      for (int q = 1; q < 4; ++q)
        if (!read_record(q, ring_head)) read_failure(false);
      ++steps_read;
      advance();
    }
    L = m;
  }
  if (eof_reached && tf > (steps_read - 1) * dt)
    fail({"Not enough time steps in swd-file:", detail::trimmed_name(file),
          two_d_ ? "Further extrapolation of spectral data is not performed."
                 : "Extrapolation of spectral data is not performed.",
          "Max time on swd-file = " + fio::fstr("(G0)", (steps_read - 1) * dt),
          "Requested swd-time   = " + fio::fstr("(G0)", tf)},
         false);
  interpolate(a);
}

// p(a) = c0 + c1 a + ... + c7 a^7 between the stored steps P and Q, with O and T the steps
// before and after:
//   c0 = f_P, c1 = dt g_P, c2 = dt (g_Q - g_O) / 4, c3 = dt (g_O - 2 g_P + g_Q) / 6,
//   c4 = 35 (f_Q - f_P) + (dt / 12) (22 g_O - 241 g_P - 214 g_Q + 13 g_T),
//   c5 = -84 (f_Q - f_P) + dt (-4 g_O + 47 g_P + 44 g_Q - 3 g_T),
//   c6 = 70 (f_Q - f_P) + (dt / 12) (37 g_O - 461 g_P - 449 g_Q + 33 g_T),
//   c7 = -20 (f_Q - f_P) + (dt / 6) (65 (g_P + g_Q) - 5 (g_O + g_T));
// the value p(a) and the rate p'(a) / dt. The differences f_Q - f_P, g_Q - g_O and
// g_O - 2 g_P + g_Q are formed in single precision. Gathered by input, p(a) is a weighted sum of
// f_P, the three differences and g_O, g_P, g_Q, g_T, whose weights depend on a alone: they are
// formed once per call.
void HOSM_SWD::interpolate(double a) {
  const int O = ring(0) - 1, P = ring(1) - 1, Q = ring(2) - 1, T = ring(3) - 1;
  // coefficients of a^k per input: dfQP, dgQO, d2g, gO, gP, gQ, gT
  const double h = dt / 12.0, s6 = dt / 6.0;
  const double e[7][8] = {{0, 0, 0, 0, 35, -84, 70, -20},
                          {0, 0, dt / 4.0, 0, 0, 0, 0, 0},
                          {0, 0, 0, dt / 6.0, 0, 0, 0, 0},
                          {0, 0, 0, 0, 22 * h, -4 * dt, 37 * h, -5 * s6},
                          {0, dt, 0, 0, -241 * h, 47 * dt, -461 * h, 65 * s6},
                          {0, 0, 0, 0, -214 * h, 44 * dt, -449 * h, 65 * s6},
                          {0, 0, 0, 0, 13 * h, -3 * dt, 33 * h, -5 * s6}};
  double wv[7], wr[7];
  for (int n = 0; n < 7; ++n) {
    double v = 0.0, r = 0.0, pk = 1.0;
    for (int k = 0; k < 8; ++k) {
      if (k >= 1) r += k * e[n][k] * pk;  // pk = a^(k-1) here
      if (k >= 1) pk *= a;
      v += e[n][k] * (k == 0 ? 1.0 : pk);
    }
    wv[n] = v, wr[n] = r / dt;
  }
  // one contiguous run of stored values [v0, v1) into val and rate
  auto run = [&](const std::vector<Cf>* f, const std::vector<Cf>* g, int v0, int v1, Cd* val, Cd* rate) {
    const float* fp = reinterpret_cast<const float*>(f[P].data());
    const float* fq = reinterpret_cast<const float*>(f[Q].data());
    const float* go = reinterpret_cast<const float*>(g[O].data());
    const float* gp = reinterpret_cast<const float*>(g[P].data());
    const float* gq = reinterpret_cast<const float*>(g[Q].data());
    const float* gt = reinterpret_cast<const float*>(g[T].data());
    double* out_v = reinterpret_cast<double*>(val);
    double* out_r = reinterpret_cast<double*>(rate);
    for (int i = 2 * v0; i < 2 * v1; ++i) {  // real and imaginary parts alike
      const double dfqp = fq[i] - fp[i], dgqo = gq[i] - go[i], d2g = go[i] - 2.0f * gp[i] + gq[i];
      const double o = go[i], pp = gp[i], qq = gq[i], t = gt[i];
      out_v[i - 2 * v0] = fp[i] + wv[0] * dfqp + wv[1] * dgqo + wv[2] * d2g + wv[3] * o + wv[4] * pp + wv[5] * qq +
                          wv[6] * t;
      out_r[i - 2 * v0] =
          wr[0] * dfqp + wr[1] * dgqo + wr[2] * d2g + wr[3] * o + wr[4] * pp + wr[5] * qq + wr[6] * t;
    }
  };
  for (int qty = 0; qty < 4; qty += 2) {
    std::vector<Cd>& val = cur_[qty];
    std::vector<Cd>& rate = cur_[qty + 1];
    if (!two_d_) {
      if (nx_use > 0) run(win_[qty], win_[qty + 1], 0, nx_use, val.data(), rate.data());
      continue;
    }
    const int w = 2 * ny + 1;
    row_v_.resize(static_cast<std::size_t>(w)), row_r_.resize(static_cast<std::size_t>(w));
    for (int jx = 0; jx <= nx_use; ++jx) {
      const int v0 = (ny - ny_use) + w * jx, v1 = (ny + ny_use) + w * jx + 1;
      run(win_[qty], win_[qty + 1], v0, v1, row_v_.data(), row_r_.data());
      for (int k = 0; k <= ny_use; ++k) {
        const int c1 = 2 * (k + (ny + 1) * jx);
        val[c1] = row_v_[ny_use + k], rate[c1] = row_r_[ny_use + k];
        if (k == 0) {
          val[c1 + 1] = rate[c1 + 1] = 0.0;
        } else {
          val[c1 + 1] = row_v_[ny_use - k], rate[c1 + 1] = row_r_[ny_use - k];
        }
      }
    }
  }
}

void HOSM_SWD::hosm_get_info(HosmInfo& info) const {
  info.cid = cid;
  info.prog = detail::trimmed_name(prog), info.date = detail::trimmed_name(date);
  info.tmax = static_cast<float>((nsteps - 1) * dt - t0 - dt / 1000000.0);
  info.dt = static_cast<float>(dt);
  info.nx = nx, info.ny = ny, info.nx_use = nx_use, info.ny_use = ny_use, info.nsteps = nsteps;
  info.depth = static_cast<float>(depth);
  constexpr double two_pi = 2.0 * M_PI;
  // no modes in use or no spacing: no finite wave length, reported as 0
  auto length = [&](double k) { return k > 0.0 ? static_cast<float>(two_pi / k) : 0.0f; };
  if (!two_d_) {
    info.shortest = length(nx_use * dkx);
    info.longest = length(dkx);
  } else {
    info.shortest = length(std::hypot(nx_use * dkx, ny_use * dky));
    info.longest = ny_use < 1 ? length(dkx) : length(std::fmin(dkx, dky));
  }
  info.order = order;
}

void HOSM_SWD::close() {
  if (in_.is_open()) in_.close();
  cid.clear();
  for (auto& q : win_)
    for (auto& s : q) std::vector<Cf>().swap(s);
  for (auto& c : cur_) std::vector<Cd>().swap(c);
  file.assign(1, '0');
  unit = 0, msg_unit = 0, nx = 0, nx_use = 0;
  if (two_d_) ny = 0, ny_use = 0;
}

}  // namespace kelvo::waves
