#pragma once
// The linear dispersion relation of surface gravity waves, omega^2 = g k tanh(k d), solved for
// the wave number k by Newton's method from the deep-water value k0 = omega^2 / g.
//
// iterations on return: 1000 when omega is zero or g <= 0 (k = 0); 0 for deep water (d <= 0 or
// k0 d >= 20, k = k0); otherwise the number of Newton corrections applied (at most 200). The
// relative tolerance on the correction is max(tol, 1e-5). Any consistent units serve.

namespace kelvo::waves {

// Single precision throughout.
void get_wavenumber(const float& omega, float& k, const float& g, const float& d, const float& tol,
                    int& iterations);
// Double precision; g and d are single-precision values widened on entry.
void get_wavenumber_dp(const double& omega, double& k, const float& g, const float& d, const double& tol,
                       int& iterations);

}  // namespace kelvo::waves
