// Component-point rates of the kernels iwave_lin_uvw, iwave_lin_dphidt, iwave_lin_surf, of
// wave model 3's iwave_dphidt_airy and of the extreme wave's iwave_dphidt_xtr for 500 components at 2 x 10^4 points, in deep water and in
// finite depth, each as a ratio to the rate at which glibc's vector sincosf plus expf alone
// process the same arguments in the same run (one sine-cosine and one exponential per component
// and point). The scalar libm loop is reported beside it. One thread throughout.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <chrono>
#include <cmath>
#include <complex>
#include <functional>
#include <vector>

#include "bench/wave_kernels/bench_components.hpp"
#include "bench/wave_kernels/libmvec_reference.hpp"
#include "waves/dispersion.hpp"
#include "waves/lin_kernels.hpp"
#include "waves/wave_airy.hpp"
#include "waves/wave_inputs.hpp"
#include "waves/wave_xtr.hpp"

namespace {

constexpr int kComponents = 500;
constexpr int kPoints = 20000;

// Shared input of the kernels and the reference sums. The constructor solves the wave numbers for
// the given depth, takes the cosine and sine of each heading, and lays the points out in rows of
// 200. Point 450 lies at x = -1.0, y = -0.576, z = -0.143. list() and ref() present the same
// components in the two forms that the timed calls take.
struct Setup {
  kelvo::FArray<float, 1> omega{kComponents}, beta{kComponents}, amp{kComponents}, phase{kComponents},
      k{kComponents}, cb{kComponents}, sb{kComponents};
  std::vector<float> pts;  // x, y, z per point
  float depth;
  explicit Setup(float d) : pts(3 * kPoints), depth(d) {
    bench_waves::fill_components(kComponents, d, omega, beta, amp, phase, k);
    for (int j = 1; j <= kComponents; ++j) {
      cb(j) = std::cos(beta(j));
      sb(j) = std::sin(beta(j));
    }
    for (int i = 0; i < kPoints; ++i) {
      pts[3 * i] = -2.0f + 4.0f * float(i % 200) / 200;
      pts[3 * i + 1] = -0.6f + 1.2f * float(i / 200) / 100;
      pts[3 * i + 2] = -0.5f * float(i % 7) / 7;
    }
  }
  [[nodiscard]] kelvo::waves::lin_components list() const {
    return kelvo::waves::make_lin_components(kComponents, omega, beta, amp, phase, k);
  }
  [[nodiscard]] bench_waves::RefComponents ref() const {
    // These are pointers into this object's arrays, so the Setup must outlive the returned value.
    return {kComponents, omega.data(), cb.data(), sb.data(), phase.data(), k.data()};
  }
};

double seconds(const std::function<void()>& f) {
  const auto a = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count();
}

enum Kernel { kUvw, kDphidt, kSurf, kAiryDphidt, kXtrDphidt };

// The extreme wave's current sets from the same components (deep water only).
void set_xtr_components(const Setup& s) {
  kelvo::waves::XtrState& x = kelvo::waves::xtr_state;
  // The state is global and outlives one benchmark configuration; assigning a fresh object clears
  // what the previous one left.
  x = kelvo::waves::XtrState();
  x.xtr_n = kComponents;
  x.xtr_cos = 1.0f, x.xtr_sin = 0.0f;
  x.kw.resize(kComponents);
  x.xtr_phi_now.resize(kComponents);
  x.xtr_phit_now.resize(kComponents);
  x.xtr_eta_now.resize(kComponents);
  for (int j = 1; j <= kComponents; ++j) {
    x.kw(j) = s.k(j);
    // The potential has amplitude amp / omega. fill_components starts omega at 0.3, so the divisor
    // is never zero.
    x.xtr_phi_now(j) = std::polar(s.amp(j) / s.omega(j), s.phase(j));
    // A quarter turn ahead of the potential and omega times as large: amp 0.02, omega 0.5 and
    // phase 0 give 0.04 for the potential and 0.02i here.
    x.xtr_phit_now(j) = std::polar(s.amp(j), s.phase(j) + 1.5707964f);
    x.xtr_eta_now(j) = std::polar(s.amp(j), s.phase(j));
  }
}

// Measures one kernel, chosen by the first argument, at one depth, chosen by the second. All
// global wave state is filled before the timed loop, in which the kernel, the vector reference and
// the scalar reference run in turn over the same points, so that a slow spell of the machine tends
// to touch all three.
void wave_kernel(benchmark::State& st) {
  const auto kernel = static_cast<Kernel>(st.range(0));
  const bool finite = st.range(1) != 0;
  omp_set_num_threads(1);
  const Setup s(finite ? 3.0f : -1.0f);
  kelvo::waves::sea_module.SEA_DEPTH = s.depth;
  kelvo::waves::sea_module.WAVE_Z = true;
  const kelvo::waves::lin_components L = s.list();
  kelvo::FArray<float, 1> omega_e = s.omega;
  kelvo::waves::set_airy_components({kComponents, 0.0f, s.omega, omega_e, s.k, s.amp, s.phase, s.beta});
  kelvo::waves::iwave_ramp_airy(0, 0.0f, 1.0f);
  // iwave_dphidt_airy takes no time argument, so its time is fixed here, outside the timers. It
  // must equal t below for the kernels to work at the same instant.
  kelvo::waves::iwave_update_airy(1.5f);
  set_xtr_components(s);
  // iwave_lin_surf fills four blocks of kPoints values; the other kernels write one sum per point
  // into the first block.
  std::vector<float> out(4 * kPoints);
  const float t = 1.5f;
  auto run_kernel = [&] {
    float* o = out.data();
    if (kernel == kSurf) {
      // This kernel takes the whole point list in one call, so the per-point loop below is
      // skipped.
      kelvo::waves::iwave_lin_surf(0, kPoints, s.pts, t, L, {o, kPoints}, {o + kPoints, kPoints},
                                   {o + 2 * kPoints, kPoints}, {o + 3 * kPoints, kPoints});
      return;
    }
    for (int i = 0; i < kPoints; ++i) {
      const float x = s.pts[3 * i], y = s.pts[3 * i + 1], z = s.pts[3 * i + 2];
      float p0, a, b, c, d;
      if (kernel == kUvw) {
        kelvo::waves::iwave_lin_uvw(0, x, y, z, t, L, a, b, c);
        // iwave_lin_uvw yields three values; d is zeroed because the common sum below reads it.
        d = 0;
      } else if (kernel == kDphidt) {
        kelvo::waves::iwave_lin_dphidt(0, x, y, z, t, L, p0, a, b, c, d);
      } else if (kernel == kXtrDphidt) {
        const float p[3] = {x, y, z};
        float vel[3];
        kelvo::waves::iwave_dphidt_xtr(p, a, vel, t);
        b = vel[0], c = vel[1], d = vel[2];
      } else {
        const float p[3] = {x, y, z};
        float vel[3];
        kelvo::waves::iwave_dphidt_airy(p, a, vel);
        b = vel[0], c = vel[1], d = vel[2];
      }
      // Summing the outputs into out makes each of them count as used, so the compiler has no
      // ground to drop part of the work.
      o[i] = a + b + c + d;
    }
  };
  const bench_waves::RefComponents ref = s.ref();
  auto run_ref = [&](bool vector) {
    float acc = 0;
    for (int i = 0; i < kPoints; ++i) {
      const float x = s.pts[3 * i], y = s.pts[3 * i + 1], z = s.pts[3 * i + 2];
      // The choice is tested once per point, which is little beside the 500 components summed
      // behind it.
      acc += vector ? bench_waves::libmvec_sum(ref, x, y, z, t) : bench_waves::libm_sum(ref, x, y, z, t);
    }
    benchmark::DoNotOptimize(acc);
  };
  double t_kernel = 0, t_mvec = 0, t_libm = 0;
  for (auto _ : st) {
    t_kernel += seconds(run_kernel);
    t_mvec += seconds([&] { run_ref(true); });
    t_libm += seconds([&] { run_ref(false); });
    benchmark::DoNotOptimize(out.data());
  }
  // 500 components * 20000 points * 3 iterations = 3e7 component-points, the same for all three
  // rates.
  const double work = double(kComponents) * kPoints * double(st.iterations());
  st.counters["kernel_per_s"] = work / t_kernel;
  st.counters["libmvec_per_s"] = work / t_mvec;
  st.counters["libm_scalar_per_s"] = work / t_libm;
  // The work cancels, leaving the kernel's rate over that of the vector reference. A value of 0.5
  // means the kernel takes twice the reference time; the limit is only reported here, not
  // compared.
  st.counters["ratio"] = t_mvec / t_kernel;
  st.counters["limit"] = 0.5;
}

}  // namespace

namespace bench_waves {
// The scalar counterpart of libmvec_sum, one sincosf and one exp per component. It sits outside
// the unnamed namespace so that it defines the bench_waves function that run_ref calls further up.
float libm_sum(const RefComponents& c, float x, float y, float z, float t) {
  float acc = 0;
  for (int j = 0; j < c.n; ++j) {
    // Phase of a travelling wave: k = 1, heading 0, x = 2, omega = 1, t = 1.5 and phase 0.1 give 2
    // - 1.5 + 0.1 = 0.6.
    const float th = (c.k[j] * (x * c.cos_beta[j] + y * c.sin_beta[j]) - c.omega[j] * t) + c.phase[j];
    float s, co;
    sincosf(th, &s, &co);
    // Sine, cosine and exponential all enter the sum, so none of the three can be left out; the
    // total has no physical meaning.
    acc += s * std::exp(c.k[j] * z) + co;
  }
  return acc;
}
}  // namespace bench_waves

BENCHMARK(wave_kernel)
    ->ArgNames({"kernel", "finite"})
    ->ArgsProduct({{kUvw, kDphidt, kSurf, kAiryDphidt, kXtrDphidt}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
