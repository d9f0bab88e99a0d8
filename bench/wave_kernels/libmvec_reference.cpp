#include "bench/wave_kernels/libmvec_reference.hpp"

#include <cmath>

// glibc's OpenMP SIMD declarations of the two functions (math.h gives them only under
// -ffast-math): the simd loop below then calls _ZGVdN8vvv_sincosf and _ZGVdN8v_expf.
extern "C" {
__attribute__((simd("notinbranch"))) float expf(float) noexcept;
__attribute__((simd("notinbranch"))) void sincosf(float, float*, float*) noexcept;
}

namespace bench_waves {

__attribute__((target("avx2,fma"), noinline)) float libmvec_sum(const RefComponents& c, float x, float y, float z,
                                                            float t) {
  // locals, so that the loop reads no member through the reference (or it is not vectorised)
  const int n = c.n;
  const float *k = c.k, *cb = c.cos_beta, *sb = c.sin_beta, *om = c.omega, *ph = c.phase;
  float acc = 0;
#pragma omp simd reduction(+ : acc)
  for (int j = 0; j < n; ++j) {
    const float th = (k[j] * (x * cb[j] + y * sb[j]) - om[j] * t) + ph[j];
    float s, co;
    sincosf(th, &s, &co);
    acc += s * expf(k[j] * z) + co;
  }
  return acc;
}

}  // namespace bench_waves
