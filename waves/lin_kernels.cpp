/*
 * Evaluates the linear wave components at single points or lists of points for elevation,
 * velocity, d phi/dt, slopes and normal velocity. Each kernel picks a form (full, symmetric,
 * antisymmetric or split) and a mask of wanted quantities, lets the shared summation fill a row of
 * kQuantities floats, and copies out the slots it asked for. Values prepared from the component
 * list are kept in a store per thread. The list kernels return their rows in thread-local memory,
 * to be read before the next such call on that thread.
 */
#include "platform/team.hpp"
#include "waves/lin_kernels.hpp"

#include <cmath>
#include <vector>

#include "waves/lin_sum.hpp"
#include "waves/vmath.hpp"

namespace kelvo::waves {

using detail::Form;
using detail::kQuantities;

namespace {

// The per-list values of the kernels' callers, one store per thread.
detail::Prepared& kernel_store() {
  // One store per thread lets kernels run on several threads at once without sharing the values
  // that prepare writes.
  thread_local detail::Prepared store;
  return store;
}

void sums_at(Form form, unsigned want, const lin_components& L, float x, float y, float z, float t,
             float (&out)[kQuantities]) {
  detail::sums_at(kernel_store(), form, want, L, x, y, z, t, out);
}

// Zero asks for the whole wave, any other value for the part symmetric in y; the antisymmetric
// part has kernels of its own.
Form form_of(int iflag) { return iflag == 0 ? Form::full : Form::symmetric; }

// The velocity components land in slots 2, 3 and 4 of a row. With Form::antisymmetric these same
// slots hold the antisymmetric part; with Form::split that part is in slots 15 to 17.
constexpr unsigned kUVW = detail::kU | detail::kV | detail::kW;

// The sums of `want` at the points (x, y, z) at time t, a row of kQuantities floats a point, each
// point with the bits of sums_at (rows in the calling thread's store, until its next call).
using PointSums = float[kQuantities];
// The length of x sets the number of points, so y and z must be at least as long. The next call
// may resize the vectors and move the rows.
const PointSums* sums_at_points(Form form, unsigned want, const lin_components& L, std::span<const float> x,
                                std::span<const float> y, std::span<const float> z, float t) {
  thread_local std::vector<detail::SumPoint> points;
  thread_local std::vector<float> sums;
  const std::size_t m = x.size();
  points.resize(m);
  sums.resize(m * kQuantities);
  for (std::size_t i = 0; i < m; ++i) points[i] = {x[i], y[i], detail::depth_height(z[i]), t};
  const float d = detail::sea_depth();
  auto* out = reinterpret_cast<PointSums*>(sums.data());
  detail::lin_sum_points(form, want, L, detail::prepare(kernel_store(), L, d), d, points, out);
  return out;
}

}  // namespace

// Holds pointers into the five arrays, not copies, so they must outlive the result and keep their
// storage, and each needs at least n values. All five have the same type: a swapped pair would
// compile unnoticed.
lin_components make_lin_components(int n, const FArray<float, 1>& omega, const FArray<float, 1>& beta_rad,
                                   const FArray<float, 1>& amp, const FArray<float, 1>& phase_rad,
                                   const FArray<float, 1>& wavenum) {
  return lin_components{n, omega.data(), beta_rad.data(), amp.data(), phase_rad.data(), wavenum.data()};
}

void iwave_lin_eta(int iflag, float x, float y, float t, const lin_components& L, float& eta) {
  float s[kQuantities];
  sums_at(form_of(iflag), detail::kEta, L, x, y, 0.0f, t, s);
  eta = s[0];
}

void iwave_lin_eta_anti(float x, float y, float t, const lin_components& L, float& eta_a) {
  float s[kQuantities];
  sums_at(Form::antisymmetric, detail::kEta, L, x, y, 0.0f, t, s);
  eta_a = s[0];
}

// Normal velocity of the wave at a panel: the dot product of column ipan of nvec with (u, v, w). A
// normal of (0, 0, -1) and w = 0.3 give vn = -0.3.
void iwave_lin_bodybc(int nrow, int iflag, int ipan, float x, float y, float z, float t, const lin_components& L,
                      const FArray<float, 2>& nvec, float& vn) {
  (void)nrow;  // the rows per column are nvec's own bounds
  float s[kQuantities];
  sums_at(form_of(iflag), kUVW, L, x, y, z, t, s);
  vn = nvec(1, ipan) * s[2] + nvec(2, ipan) * s[3] + nvec(3, ipan) * s[4];
}

void iwave_lin_bodybc2(int nrow, int ipan, float x, float y, float z, float t, const lin_components& L,
                       const FArray<float, 2>& nvec, float& vn_a) {
  (void)nrow;
  float s[kQuantities];
  sums_at(Form::antisymmetric, kUVW, L, x, y, z, t, s);
  vn_a = nvec(1, ipan) * s[2] + nvec(2, ipan) * s[3] + nvec(3, ipan) * s[4];
}

// One split summation yields both parts, where iwave_lin_bodybc and iwave_lin_bodybc2 would need
// one each.
void iwave_lin_bodybc_parts(int ipan, float x, float y, float z, float t, const lin_components& L,
                            const FArray<float, 2>& nvec, float& vn, float& vn_a) {
  float s[kQuantities];
  sums_at(Form::split, kUVW | detail::kUA | detail::kVA | detail::kWA, L, x, y, z, t, s);
  vn = nvec(1, ipan) * s[2] + nvec(2, ipan) * s[3] + nvec(3, ipan) * s[4];
  vn_a = nvec(1, ipan) * s[15] + nvec(2, ipan) * s[16] + nvec(3, ipan) * s[17];
}

// Results are stored by list position i, while ipan[i] only selects the normal; a panel may
// therefore occur more than once in the list.
void iwave_lin_bodybc_parts_points(std::span<const int> ipan, std::span<const float> x, std::span<const float> y,
                                   std::span<const float> z, float t, const lin_components& L,
                                   const FArray<float, 2>& nvec, std::span<float> vn, std::span<float> vn_a) {
  const PointSums* out = sums_at_points(Form::split, kUVW | detail::kUA | detail::kVA | detail::kWA, L, x, y, z, t);
  for (std::size_t i = 0; i < x.size(); ++i) {
    const float* s = out[i];
    const int k = ipan[i];
    vn[i] = nvec(1, k) * s[2] + nvec(2, k) * s[3] + nvec(3, k) * s[4];
    vn_a[i] = nvec(1, k) * s[15] + nvec(2, k) * s[16] + nvec(3, k) * s[17];
  }
}

// p0 is set to zero whatever the input; only the other four outputs come from the sum.
void iwave_lin_dphidt(int iflag, float x, float y, float z, float t, const lin_components& L, float& p0, float& phit,
                      float& u, float& v, float& w) {
  float s[kQuantities];
  sums_at(form_of(iflag), detail::kPhit | kUVW, L, x, y, z, t, s);
  p0 = 0.0f;
  phit = s[1], u = s[2], v = s[3], w = s[4];
}

// Takes no flag: the points get the full wave, as iwave_lin_dphidt gives with iflag 0.
void iwave_lin_dphidt_points(std::span<const float> x, std::span<const float> y, std::span<const float> z, float t,
                             const lin_components& L, std::span<float> phit, std::span<float> u, std::span<float> v,
                             std::span<float> w) {
  const PointSums* out = sums_at_points(Form::full, detail::kPhit | kUVW, L, x, y, z, t);
  for (std::size_t i = 0; i < x.size(); ++i) {
    phit[i] = out[i][1];
    u[i] = out[i][2];
    v[i] = out[i][3];
    w[i] = out[i][4];
  }
}

void iwave_lin_dphidt2(float x, float y, float z, float t, const lin_components& L, float& p0, float& phit_a,
                       float& u_a, float& v_a, float& w_a) {
  float s[kQuantities];
  sums_at(Form::antisymmetric, detail::kPhit | kUVW, L, x, y, z, t, s);
  p0 = 0.0f;
  phit_a = s[1], u_a = s[2], v_a = s[3], w_a = s[4];
}

// Wraps the caller's arrays for the length of this call. The parameters come as amp, beta, omega,
// phase, wavenum, but lin_components takes omega, beta, amp, phase, wavenum, so the initializer
// reorders them.
void iwave_lin_pres(const float (&p)[3], float t, float& phit, float (&vel)[3], int n, const float* amp,
                    const float* beta_rad, const float* omega, const float* phase_rad, const float* wavenum) {
  const lin_components L{n, omega, beta_rad, amp, phase_rad, wavenum};
  float p0 = 0;
  iwave_lin_dphidt(0, p[0], p[1], p[2], t, L, p0, phit, vel[0], vel[1], vel[2]);
}

void iwave_lin_bernoulli(float x, float y, float z, float t, const lin_components& L, float& pb) {
  float s[kQuantities];
  sums_at(Form::full, detail::kPhit | kUVW, L, x, y, z, t, s);
  // Minus d phi/dt minus half the squared speed, with no hydrostatic term. For d phi/dt = -0.2 and
  // velocity (0.3, 0, 0.4) this is 0.2 - 0.5 * 0.25 = 0.075.
  pb = -s[1] - 0.5f * (s[2] * s[2] + s[3] * s[3] + s[4] * s[4]);
}

float iwave_lin_elev(float x, float y, int n, const float* amp, const float* beta_rad, const float* omega,
                     const float* phase_rad, const float* wavenum, float t) {
  float eta = 0;
  iwave_lin_eta(0, x, y, t, lin_components{n, omega, beta_rad, amp, phase_rad, wavenum}, eta);
  return eta;
}

void iwave_lin_vel(float x, float y, float z, float t, const lin_components& L, float& eta, float& u, float& v,
                   float& w) {
  float s[kQuantities];
  sums_at(Form::full, detail::kEta | kUVW, L, x, y, z, t, s);
  eta = s[0], u = s[2], v = s[3], w = s[4];
}

void iwave_lin_uvw(int iflag, float x, float y, float z, float t, const lin_components& L, float& u, float& v,
                   float& w) {
  float s[kQuantities];
  sums_at(form_of(iflag), kUVW, L, x, y, z, t, s);
  u = s[2], v = s[3], w = s[4];
}

void iwave_lin_kin2(float x, float y, float z, float t, const lin_components& L, float& u_a, float& v_a, float& w_a) {
  float s[kQuantities];
  sums_at(Form::antisymmetric, kUVW, L, x, y, z, t, s);
  u_a = s[2], v_a = s[3], w_a = s[4];
}

void iwave_lin_surf(int iflag, int npts, std::span<const float> pts, float t, const lin_components& L,
                    std::span<float> s1, std::span<float> s2, std::span<float> s3, std::span<float> s4) {
  // Cleared before the early return, so an empty component list gives zero slopes rather than old
  // values.
  for (int i = 0; i < npts; ++i) s1[i] = s2[i] = s3[i] = s4[i] = 0.0f;
  if (L.n <= 0 || npts <= 0) return;
  const float d = detail::sea_depth();
  // Prepared once on the calling thread and captured by reference; a kernel_store() call inside
  // the loop would reach each worker's own store instead.
  const detail::Prepared& pre = detail::prepare(kernel_store(), L, d);  // read by every thread below
  const Form form = iflag == 0 ? Form::full : Form::split;
  const unsigned want = iflag == 0 ? detail::kEx | detail::kEy : detail::kEx | detail::kEy | detail::kExA | detail::kEyA;
  // Point i writes only entry i of the outputs, so the threads need no lock. Lists shorter than 64
  // points are not worth sharing out.
  team::for_each(team::loop_threads(), npts, 64, 16, [&](long i) {
    float s[kQuantities];
    // Three floats a point, so point 2 starts at 6. The third one, z, is not read: slopes are
    // taken at height 0.
    const std::size_t b = 3 * static_cast<std::size_t>(i);
    detail::lin_sum(form, want, L, pre, d, detail::SumPoint{pts[b], pts[b + 1], 0.0f, t}, s);
    s1[i] = s[5];
    s2[i] = s[6];
    if (iflag != 0) {
      s3[i] = s[13];
      s4[i] = s[14];
    }
  });
}

// Gives the components of v in axes turned by alpha: with alpha = pi/2, (1, 0) becomes (0, -1).
// Both results are formed before v is overwritten, since each needs both old values.
void rotate_xy(float (&v)[2], float alpha) {
  const float c = std::cos(alpha), s = std::sin(alpha);
  const float vx = v[0] * c + v[1] * s;
  const float vy = v[1] * c - v[0] * s;
  v[0] = vx;
  v[1] = vy;
}

void iwave_lin_kin3(float x, float y, float z, float t, const lin_components& L, float& gx, float& gy, float& gz) {
  float s[kQuantities];
  sums_at(Form::full, detail::kGx | detail::kGy | detail::kGz, L, x, y, z, t, s);
  gx = s[7], gy = s[8], gz = s[9];
}

}  // namespace kelvo::waves
