// The HOSM wave-field objects at 10^4 points: the (point, mode) rate of grad_phi and acc_euler
// over all points for a long-crested file of 2000 modes and a short-crested one of 128 x 64
// (finite depth, points below the still-water level), as a ratio to glibc's vector sincosf plus
// expf on one argument per (point, mode) in the same run. One thread on both sides.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <complex>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/spectral_waves/reference_points.hpp"
#include "bench/timing.hpp"
#include "waves/hosm_swd.hpp"

namespace {

// Four steps of amplitudes decaying with the mode number.
std::string write_file(int nx, int ny) {
  const auto path = std::filesystem::temp_directory_path() / ("kelvo_bench_hosm_field_" + std::to_string(ny) + ".dat");
  std::ofstream o(path, std::ios::binary);
  auto i32 = [&](std::int32_t v) { o.write(reinterpret_cast<const char*>(&v), 4); };
  auto f32 = [&](float v) { o.write(reinterpret_cast<const char*>(&v), 4); };
  const std::string text(40, ' ');
  o.write(text.data(), 40);
  i32(1), i32(0);
  const float dk = 2.0f * 3.1415927f / 2000.0f * (ny > 0 ? 8.0f : 1.0f);
  f32(9.81f), f32(0.0f), i32(nx), i32(ny), i32(3), f32(80.0f), f32(dk), f32(dk), f32(0.5f), i32(4);
  const int nv = ny > 0 ? (2 * ny + 1) * (nx + 1) : nx + 1;
  for (int step = 0; step < 4; ++step)
    for (int q = 0; q < 4; ++q)
      for (int v = 0; v < nv; ++v) {
        const float a = 0.01f / (1.0f + 0.01f * float(v % 997));
        f32(a * std::cos(0.7f * float(v + step + q))), f32(a * std::sin(0.3f * float(v + q)));
      }
  return path.string();
}

void hosm_field(benchmark::State& st) {
  namespace w = kelvo::waves;
  const bool short_crested = st.range(0) != 0;
  const bool acc = st.range(1) != 0;
  const int nx = short_crested ? 128 : 2000, ny = short_crested ? 64 : 0;
  const std::string file = write_file(nx, ny);
  std::unique_ptr<w::HOSM_SWD> obj;
  if (short_crested)
    obj = std::make_unique<w::HOSM_swd_2d>(file, 0.0f, 0.0f, 0.0f, 20.0f);
  else
    obj = std::make_unique<w::HOSM_swd_1d>(file, 0.0f, 0.0f, 0.0f, 20.0f);
  obj->update_time(0.3f);
  const int modes = short_crested ? (2 * ny + 1) * (nx + 1) : nx;
  const bench_waves::PointSet pts;
  const bench_waves::ReferenceSum ref(modes);
  std::vector<float> out(3 * bench_waves::kPoints);
  auto run_field = [&] {
    if (acc)
      obj->acc_euler_points(bench_waves::kPoints, pts.x.data(), pts.y.data(), pts.z.data(), out.data());
    else
      obj->grad_phi_points(bench_waves::kPoints, pts.x.data(), pts.y.data(), pts.z.data(), out.data());
    benchmark::DoNotOptimize(out.data());
  };
  auto run_ref = [&] { ref.run(pts); };
  const int threads = omp_get_max_threads();
  omp_set_num_threads(1);
  double t_field = 0, t_ref = 0;
  for (auto _ : st) {
    t_field += kelvo::bench::thread_seconds(run_field);
    t_ref += kelvo::bench::thread_seconds(run_ref);
  }
  omp_set_num_threads(threads);
  const double work = double(modes) * bench_waves::kPoints * double(st.iterations());
  st.counters["field_per_s"] = work / t_field;
  st.counters["libmvec_per_s"] = work / t_ref;
  st.counters["ratio"] = t_ref / t_field;
  st.counters["limit"] = 0.5;
  std::filesystem::remove(file);
}

}  // namespace

BENCHMARK(hosm_field)->ArgNames({"short", "acc"})->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond)->Iterations(2);
