#pragma once
// The component list of the wave-kernel benchmarks: n components with frequencies, headings,
// amplitudes and phases spread over their ranges, wave numbers at depth d (unit gravity).
#include "platform/farray.hpp"
#include "waves/dispersion.hpp"

namespace bench_waves {

inline void fill_components(int n, float d, kelvo::FArray<float, 1>& omega, kelvo::FArray<float, 1>& beta,
                            kelvo::FArray<float, 1>& amp, kelvo::FArray<float, 1>& phase,
                            kelvo::FArray<float, 1>& k) {
  for (int j = 1; j <= n; ++j) {
    omega(j) = 0.3f + 2.2f * float((j * 37) % 101) / 101;
    beta(j) = -3.1f + 6.2f * float((j * 53) % 97) / 97;
    amp(j) = 0.01f + 0.002f * float(j % 13);
    phase(j) = -3.0f + 6.0f * float((j * 29) % 89) / 89;
    int it = 0;
    kelvo::waves::get_wavenumber(omega(j), k(j), 1.0f, d, 1e-6f, it);
  }
}

}  // namespace bench_waves
