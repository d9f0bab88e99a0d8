#pragma once
// Component-sum kernels: the incident wave of a list of linear wave components at a point (or a
// list of points) and a time, summed over the components.
//
// Component j: elevation a cos(theta) with theta = k (x cos(beta) + y sin(beta)) - omega t + eps,
// z upward from the mean free surface, gravity 1 (solver units). Depth factors at z*:
//   deep water (SEA_DEPTH <= 0): Ch = Sh = Ct = St = e^{k z*}
//   finite depth d > 0: Ch = cosh k(z*+d) / sinh kd, Sh = sinh k(z*+d) / sinh kd,
//                       Ct = cosh k(z*+d) / cosh kd, St = sinh k(z*+d) / cosh kd,
//   written with exponentials of k z* and -k z* - 2kd only, finite for any k d.
// z* = 0 for a point above the mean surface when WAVE_Z is set, else z* = z. SEA_DEPTH and WAVE_Z
// are read from the solver input at every call.
//
// iflag 0 gives the full field, any other value its symmetric part with respect to y = 0; the
// kernels named _anti, 2 (dphidt2, bodybc2) and kin2 give the antisymmetric part. Symmetric plus
// antisymmetric part is the full field.
#include <span>

#include "platform/farray.hpp"

namespace kelvo::waves {

// A list of n components; each pointer addresses component 1 of an array of at least n entries.
struct lin_components {
  int n = 0;
  const float* omega = nullptr;
  const float* beta_rad = nullptr;
  const float* amp = nullptr;
  const float* phase_rad = nullptr;
  const float* wavenum = nullptr;
};

// The list over FArrays indexed from 1 (the solver input's arrays, a model's own arrays).
[[nodiscard]] lin_components make_lin_components(int n, const FArray<float, 1>& omega, const FArray<float, 1>& beta_rad,
                                                 const FArray<float, 1>& amp, const FArray<float, 1>& phase_rad,
                                                 const FArray<float, 1>& wavenum);

// Elevation: sum a cos(theta) (full or symmetric), and the antisymmetric part.
void iwave_lin_eta(int iflag, float x, float y, float t, const lin_components& L, float& eta);
void iwave_lin_eta_anti(float x, float y, float t, const lin_components& L, float& eta_a);
// Velocity along the normal (rows 1 to 3 of column ipan of nvec, nrow rows per column).
void iwave_lin_bodybc(int nrow, int iflag, int ipan, float x, float y, float z, float t, const lin_components& L,
                      const FArray<float, 2>& nvec, float& vn);
void iwave_lin_bodybc2(int nrow, int ipan, float x, float y, float z, float t, const lin_components& L,
                       const FArray<float, 2>& nvec, float& vn_a);
// Both: vn as iwave_lin_bodybc with iflag 1 and vn_a as iwave_lin_bodybc2 (the same bits), from
// one pass over the components.
void iwave_lin_bodybc_parts(int ipan, float x, float y, float z, float t, const lin_components& L,
                            const FArray<float, 2>& nvec, float& vn, float& vn_a);
// iwave_lin_bodybc_parts at each of the points (x[i], y[i], z[i]) with the normal of column
// ipan[i], into vn[i] and vn_a[i]: the bits of one call a point, the points side by side.
void iwave_lin_bodybc_parts_points(std::span<const int> ipan, std::span<const float> x, std::span<const float> y,
                                   std::span<const float> z, float t, const lin_components& L,
                                   const FArray<float, 2>& nvec, std::span<float> vn, std::span<float> vn_a);
// dphi/dt = -sum a Ct cos(theta) and the velocity; p0 is set to 0.
void iwave_lin_dphidt(int iflag, float x, float y, float z, float t, const lin_components& L, float& p0, float& phit,
                      float& u, float& v, float& w);
void iwave_lin_dphidt2(float x, float y, float z, float t, const lin_components& L, float& p0, float& phit_a,
                       float& u_a, float& v_a, float& w_a);
// iwave_lin_dphidt with iflag 0 at each of the points (x[i], y[i], z[i]), into phit[i], u[i],
// v[i] and w[i]: the bits of one call a point, the points side by side.
void iwave_lin_dphidt_points(std::span<const float> x, std::span<const float> y, std::span<const float> z, float t,
                             const lin_components& L, std::span<float> phit, std::span<float> u, std::span<float> v,
                             std::span<float> w);
// The full dphi/dt and velocity at the point p = (x, y, z).
void iwave_lin_pres(const float (&p)[3], float t, float& phit, float (&vel)[3], int n, const float* amp,
                    const float* beta_rad, const float* omega, const float* phase_rad, const float* wavenum);
// Bernoulli pressure of the incident wave: -dphi/dt - |velocity|^2 / 2 of the summed field.
void iwave_lin_bernoulli(float x, float y, float z, float t, const lin_components& L, float& pb);
// The full elevation.
[[nodiscard]] float iwave_lin_elev(float x, float y, int n, const float* amp, const float* beta_rad, const float* omega,
                                   const float* phase_rad, const float* wavenum, float t);
// The full elevation and velocity.
void iwave_lin_vel(float x, float y, float z, float t, const lin_components& L, float& eta, float& u, float& v,
                   float& w);
// Velocity u = sum omega a Ch cos(beta) cos(theta), v likewise with sin(beta), w = sum omega a Sh sin(theta).
void iwave_lin_uvw(int iflag, float x, float y, float z, float t, const lin_components& L, float& u, float& v,
                   float& w);
void iwave_lin_kin2(float x, float y, float z, float t, const lin_components& L, float& u_a, float& v_a, float& w_a);
// Elevation slopes at npts points (pts holds x, y, z of point i at 3(i-1) .. 3(i-1)+2; z unused).
// iflag 0: s1, s2 = d(eta)/dx, d(eta)/dy and s3 = s4 = 0; otherwise s1, s2 their symmetric and
// s3, s4 their antisymmetric parts. The points are shared out over the threads; every point's
// sums are the same for any thread count.
void iwave_lin_surf(int iflag, int npts, std::span<const float> pts, float t, const lin_components& L,
                    std::span<float> s1, std::span<float> s2, std::span<float> s3, std::span<float> s4);
// v = (vx, vy) in axes turned by alpha about the vertical.
void rotate_xy(float (&v)[2], float alpha);
// Gradient of dphi/dt (the local particle acceleration).
void iwave_lin_kin3(float x, float y, float z, float t, const lin_components& L, float& gx, float& gy, float& gz);

}  // namespace kelvo::waves
