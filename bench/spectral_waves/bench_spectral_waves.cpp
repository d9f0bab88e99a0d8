// The SWD reader at 10^4 points: the (point, mode) rate of elev, grad_phi and acc_euler for a
// long-crested file of 2000 modes and a short-crested one of 128 x 64, as a ratio to glibc's
// vector sincosf plus expf on one argument per (point, mode) in the same run. One thread.
#include <benchmark/benchmark.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/spectral_waves/reference_points.hpp"
#include "bench/timing.hpp"
#include "waves/swd_reader.hpp"

namespace {

// A file of a spectrum of modes decaying with the wave number, two steps.
std::string write_file(int shp, int nx, int ny) {
  const auto path = std::filesystem::temp_directory_path() / ("kelvo_bench_swd_" + std::to_string(shp) + ".swd");
  std::ofstream o(path, std::ios::binary);
  auto i32 = [&](std::int32_t v) { o.write(reinterpret_cast<const char*>(&v), 4); };
  auto f32 = [&](float v) { o.write(reinterpret_cast<const char*>(&v), 4); };
  auto chars = [&](std::string s, std::size_t n) { s.resize(n, ' '); o.write(s.data(), static_cast<std::streamsize>(n)); };
  f32(37.0221f), i32(100), i32(shp), i32(1);
  chars("bench", 30), chars("2027", 20), i32(1), chars("b", 1);
  f32(9.81f), f32(1.0f), i32(0), i32(2), f32(0.5f), i32(-1);
  const float dk = 2.0f * 3.1415927f / 2000.0f;
  if (shp == 1) {
    i32(nx), f32(dk);
  } else {
    i32(nx), i32(ny), f32(dk * 8), f32(dk * 8);
  }
  const int nv = shp == 1 ? nx + 1 : (2 * ny + 1) * (nx + 1);
  for (int step = 0; step < 2; ++step)
    for (int field = 0; field < 4; ++field)
      for (int v = 0; v < nv; ++v) {
        const float a = 0.01f / (1.0f + 0.01f * float(v % 997));
        f32(a * std::cos(0.7f * float(v + step + field))), f32(a * std::sin(0.3f * float(v + field)));
      }
  return path.string();
}

void spectral_waves(benchmark::State& st) {
  namespace w = kelvo::waves;
  const bool short_crested = st.range(0) != 0;
  const int op = static_cast<int>(st.range(1));  // 0 elev, 1 grad_phi, 2 acc_euler
  const int nx = short_crested ? 128 : 2000, ny = short_crested ? 64 : 0;
  const std::string file = write_file(short_crested ? 4 : 1, nx, ny);
  w::SpectralWaveData s(file, 0.0, 0.0, 0.0, 20.0, 1025.0, {});
  if (s.error_raised()) {
    st.SkipWithError(s.error_message().c_str());
    return;
  }
  s.update_time(0.3);
  const int modes = short_crested ? (2 * ny + 1) * (nx + 1) - 1 : nx;
  const bench_waves::PointSet pts;
  const bench_waves::ReferenceSum ref(modes);
  double sink = 0;
  auto run_reader = [&] {
    for (int i = 0; i < bench_waves::kPoints; ++i) {
      const double px = pts.x[i], py = pts.y[i], pz = pts.z[i];
      if (op == 0) {
        sink += s.elev(px, py);
      } else {
        const w::SwdVec v = op == 1 ? s.grad_phi(px, py, pz) : s.acc_euler(px, py, pz);
        sink += v[0] + v[1] + v[2];
      }
    }
  };
  auto run_ref = [&] { ref.run(pts); };
  double t_reader = 0, t_ref = 0;
  for (auto _ : st) {
    t_reader += kelvo::bench::thread_seconds(run_reader);
    t_ref += kelvo::bench::thread_seconds(run_ref);
    benchmark::DoNotOptimize(sink);
  }
  const double work = double(modes) * bench_waves::kPoints * double(st.iterations());
  st.counters["reader_per_s"] = work / t_reader;
  st.counters["libmvec_per_s"] = work / t_ref;
  st.counters["ratio"] = t_ref / t_reader;
  st.counters["limit"] = 0.5;
  std::filesystem::remove(file);
}

}  // namespace

BENCHMARK(spectral_waves)
    ->ArgNames({"short", "op"})
    ->ArgsProduct({{0, 1}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
