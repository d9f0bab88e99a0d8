#pragma once
// Test writer of HOSM coefficient files: the 15 header items and, per stored step, the four
// records of complex single-precision amplitudes, little-endian and without record markers.
#include <algorithm>
#include <complex>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/tests/scratch_root.hpp"

namespace hosm_test {

using Cf = std::complex<float>;

// A coefficient file: the header items and value(step, quantity, value index) of every record.
struct HosmFile {
  std::string prog = "hosm writer", date = "2027-01-01";
  int fmt = 1;
  std::string cid = "sea";
  float grav = 9.81f, aux = 0.5f;
  int nx = 2, ny = 0, order = 3;
  float depth = -1.0f, dkx = 0.1f, dky = 0.2f, dt = 0.5f;
  int nsteps = 8;
  int steps_written = 8;
  std::function<Cf(int, int, int)> value = [](int, int, int) { return Cf(0.0f); };

  [[nodiscard]] int record_values() const { return ny >= 1 ? (2 * ny + 1) * (nx + 1) : nx + 1; }
  void write(const std::string& path, std::size_t drop = 0) const {
    std::string b;
    auto put = [&](const void* p, std::size_t n) { b.append(static_cast<const char*>(p), n); };
    auto i32 = [&](int v) { const std::int32_t x = v; put(&x, 4); };
    auto f32 = [&](float v) { put(&v, 4); };
    auto text = [&](std::string s, std::size_t n) { s.resize(n, ' '); put(s.data(), n); };
    text(prog, 20), text(date, 20), i32(fmt), i32(static_cast<int>(cid.size())), text(cid, cid.size());
    f32(grav), f32(aux), i32(nx), i32(ny), i32(order), f32(depth), f32(dkx), f32(dky), f32(dt), i32(nsteps);
    for (int k = 1; k <= steps_written && nx >= 0; ++k)
      for (int q = 0; q < 4; ++q)
        for (int v = 0; v < record_values(); ++v) {
          const Cf c = value(k, q, v);
          f32(c.real()), f32(c.imag());
        }
    b.resize(b.size() - std::min(drop, b.size()));
    std::ofstream(path, std::ios::binary).write(b.data(), static_cast<std::streamsize>(b.size()));
  }
};

inline std::string path_of(const std::string& name) {
  const std::filesystem::path dir = kelvo::fio::test_support::work_root() / "hosm_files";
  std::filesystem::create_directories(dir);
  return (dir / name).string();
}

}  // namespace hosm_test
