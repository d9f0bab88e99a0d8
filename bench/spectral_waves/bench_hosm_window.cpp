// The HOSM time window over a short-crested file of 256 x 128 modes: the byte rate of
// update_time stepping through the file one stored step per call (read plus interpolation of
// every amplitude) as a ratio to the sequential read rate of the same file in the same run.
#include <benchmark/benchmark.h>

#include <complex>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/timing.hpp"
#include "waves/hosm_swd.hpp"

namespace {

// Each step holds four records of (2 * 128 + 1) * (256 + 1) = 66049 complex amplitudes, 2113568
// bytes in all, so 24 steps come to about 51 MB. hosm_window writes that file once; each iteration
// then times a plain read, followed by the update_time calls on a newly built object.
constexpr int kNx = 256, kNy = 128, kSteps = 24;

std::string write_file() {
  const auto path = std::filesystem::temp_directory_path() / "kelvo_bench_hosm.dat";
  std::ofstream o(path, std::ios::binary);
  auto i32 = [&](std::int32_t v) { o.write(reinterpret_cast<const char*>(&v), 4); };
  auto f32 = [&](float v) { o.write(reinterpret_cast<const char*>(&v), 4); };
  std::string text(40, ' ');
  o.write(text.data(), 40);
  i32(1), i32(0);
  f32(9.81f), f32(0.0f), i32(kNx), i32(kNy), i32(3), f32(-1.0f), f32(0.01f), f32(0.01f), f32(0.5f), i32(kSteps);
  const std::size_t n = std::size_t(2 * kNy + 1) * (kNx + 1);
  std::vector<std::complex<float>> rec(n);
  for (int k = 0; k < kSteps; ++k)
    for (int q = 0; q < 4; ++q) {
      for (std::size_t v = 0; v < n; ++v) rec[v] = {1e-3f * float((v + k + q) % 101), -1e-3f * float((v * 7 + k) % 89)};
      o.write(reinterpret_cast<const char*>(rec.data()), static_cast<std::streamsize>(n * sizeof rec[0]));
    }
  return path.string();
}

void hosm_window(benchmark::State& st) {
  namespace w = kelvo::waves;
  const std::string file = write_file();
  const double bytes = double(std::filesystem::file_size(file));
  std::vector<char> buf(1 << 20);
  double t_update = 0, t_read = 0, step_bytes = 32.0 * (2 * kNy + 1) * (kNx + 1);
  int calls = 0;
  for (auto _ : st) {
    t_read += kelvo::bench::seconds([&] {
      std::ifstream in(file, std::ios::binary);
      // The last read comes up short and sets the fail bit, but gcount() is above zero, so that
      // chunk still enters the body before the break.
      while (in.read(buf.data(), static_cast<std::streamsize>(buf.size())) || in.gcount() > 0) {
        benchmark::DoNotOptimize(buf.data());
        if (!in) break;
      }
    });
    // Constructed between the two timers, so the cost of the constructor stays out of t_update.
    w::HOSM_swd_2d obj(file, 0.0f, 0.0f, 0.0f, 0.0f);
    t_update += kelvo::bench::seconds([&] {
      for (int k = 0; k < kSteps - 3; ++k) {
        // The times fall halfway between stored steps 0.5 apart: k = 3 gives 1.75, between 1.5 and
        // 2.0. The last one is 10.25.
        obj.update_time(0.5f * float(k) + 0.25f);
        ++calls;
      }
    });
    benchmark::DoNotOptimize(obj.current(0, 0));
  }
  const double read_rate = bytes * double(st.iterations()) / t_read;
  // calls already adds up over the iterations, 21 in each, whereas bytes covers one pass and needs
  // the iteration count.
  const double update_rate = step_bytes * calls / t_update;
  st.counters["update_bytes_per_s"] = update_rate;
  st.counters["read_bytes_per_s"] = read_rate;
  st.counters["ratio"] = update_rate / read_rate;
  st.counters["limit"] = 0.5;
  std::filesystem::remove(file);
}

}  // namespace

BENCHMARK(hosm_window)->Unit(benchmark::kMillisecond)->Iterations(3);
