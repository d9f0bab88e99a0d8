// Writing and reading 1 GB of an MD-file sequentially through MAWS02 / MARS02 against the file
// layer's IOUT00 / IINP00 moving the same requests on the same kind of file, in the same run:
//   pool_ratio   = rate of requests of NWR words (through the buffer pool) / file layer (limit 0.5)
//   direct_ratio = rate of requests of DIRTRA words (direct transfer) / file layer      (limit 0.8)
// DIRTRA is set to 16 blocks (16384 words) so that every request starts on a block boundary.
// The times are the thread's processor time (user and system), which leaves out the waits of a
// shared machine.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "bench/timing.hpp"
#include "database/dhs.hpp"
#include "database/dhs_system.hpp"
#include "database/file_layer.hpp"

namespace {

namespace db = kelvo::database;
using kelvo::bench::thread_seconds;

constexpr long long kBytes = 1LL << 30;
constexpr int kNwr = 1024;
constexpr int kDirtra = 16 * kNwr;

// A fresh system with one buffered MD-file on a scratch file (unit 12, entry 1).
void start() {
  db::reset_dhs();
  db::dhs.IPSWAL = db::dhs.IPSWMD = db::dhs.IPSWCD = db::dhs.IPSWSA = -1;
  db::dhs.IW = 6;
  db::dhs.DIRTRA = kDirtra;
  int nwr = kNwr;
  std::vector<int> none;
  db::OPEN00(10, 1, 0, nwr, none, std::vector<int>{1}, std::vector<int>{0, 0}, std::vector<int>{12}, none);
}

// Seconds to write then read the whole size in requests of `request` words.
struct Times {
  double write = 0, read = 0;
};

Times through_dhs(int request) {
  start();
  std::vector<std::int32_t> a(static_cast<std::size_t>(request), 7);
  const long long words = kBytes / 4;
  Times t;
  t.write = thread_seconds([&] {
    int ip = 1;
    for (long long done = 0; done < words; done += request) db::MAWS02(1, ip, request, a.data());
    db::CLOS02();
  });
  t.read = thread_seconds([&] {
    int ip = 1;
    for (long long done = 0; done < words; done += request) db::MARS02(1, ip, request, a.data());
  });
  if (db::dhs.IERR != 0) std::abort();
  (void)db::ICLS00(1);  // the scratch file was unlinked at open: closing frees its space
  return t;
}

Times through_file_layer(int request) {
  start();
  std::vector<std::int32_t> a(static_cast<std::size_t>(request), 7);
  const long long words = kBytes / 4;
  Times t;
  t.write = thread_seconds([&] {
    for (long long done = 0; done < words; done += request) {
      if (db::IOUT00(1, request, a, static_cast<int>(done), 1) != request) std::abort();
    }
  });
  t.read = thread_seconds([&] {
    for (long long done = 0; done < words; done += request) {
      if (db::IINP00(1, request, a, static_cast<int>(done), 1) != request) std::abort();
    }
  });
  (void)db::ICLS00(1);
  return t;
}

void ratio(benchmark::State& st, int request, double limit) {
  double dhs_s = 0, layer_s = 0;
  for (auto _ : st) {
    const Times d = through_dhs(request);
    const Times f = through_file_layer(request);
    dhs_s += d.write + d.read;
    layer_s += f.write + f.read;
  }
  st.counters["ratio"] = layer_s / dhs_s;  // rate through the system / rate of the file layer
  st.counters["limit"] = limit;
}

void pool_ratio(benchmark::State& st) { ratio(st, kNwr, 0.5); }
void direct_ratio(benchmark::State& st) { ratio(st, kDirtra, 0.8); }

BENCHMARK(pool_ratio)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(direct_ratio)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
