#pragma once
// The floor of a component sum: one sine-cosine and one exponential per component and point,
// evaluated by glibc's vector functions (libmvec) or by the scalar libm functions.

namespace bench_waves {

struct RefComponents {
  int n;
  const float *omega, *cos_beta, *sin_beta, *phase, *k;
};

// sum over j of sin(theta_j) e^{k_j z} + cos(theta_j), theta_j = k_j (x cos b_j + y sin b_j) - omega_j t + eps_j,
// with libmvec's sincosf and expf (AVX2 variants).
float libmvec_sum(const RefComponents& c, float x, float y, float z, float t);
// The same with the scalar sincosf and expf of libm.
float libm_sum(const RefComponents& c, float x, float y, float z, float t);

}  // namespace bench_waves
