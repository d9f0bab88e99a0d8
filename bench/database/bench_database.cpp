// Writing 10^6 GCOORD records (5 words: length, node, x, y, z) by name with PRES73 on a
// database file against MAWS02 writing the same words at consecutive addresses of the same
// kind of file, in the same run:
//   pres_ratio = rate of PRES73 records / rate of MAWS02 writes of 5 words (limit 0.25)
//   grec_ratio = rate of GREC73 reading 10^6 GCOORD lines of a KTF / rate of reading the same
//                lines directly (read_line and an (A8,4E16.8) conversion)       (limit 0.7)
//   gres_ratio = rate of random GRES73 reads on a file four times the buffer pool / rate of
//                reads of the block of each record straight from the file layer (limit 0.5)
//   mres_ratio = rate of MRES73 loading a KTF of 5 x 10^5 GNODE and 5 x 10^5 GCOORD records into a
//                database (its close included) / rate of GREC73 reading the same file alone (limit 0.5)
// The PRES73 time includes the completion of the temporary pointer table and the close.
// The times are the thread's processor time, which leaves out the waits of a shared machine.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/timing.hpp"
#include "database/areas.hpp"
#include "database/file_layer.hpp"
#include "database/records_detail.hpp"
#include "database/dhs.hpp"
#include "database/dhs_system.hpp"
#include "database/records.hpp"
#include "database/result_transfer.hpp"
#include "database/toolkit.hpp"
#include "platform/fio.hpp"

namespace {

namespace db = kelvo::database;
using kelvo::bench::thread_seconds;

constexpr int kRecords = 1000000;
constexpr int kWords = 5;

std::string scratch_name() {
  return (std::filesystem::temp_directory_path() / ("kelvo_bench_db_" + std::to_string(::getpid()) + ".ktn")).string();
}

// A fresh library with two MD-files on units 21 and 22 and the toolkit's unit table free.
void start() {
  db::reset_dhs();
  db::records = {};
  db::areas = {};
  db::toolkit = {};
  int st = 0;
  db::KTFURL(1, st);
  for (int u = 1; u <= db::TOOLKIT_UNITS; ++u) db::toolkit.unit_state(u) = (u == 10 || u >= 45) ? db::UNIT_INTERNAL : db::UNIT_FREE;
  db::dhs.IPSWAL = db::dhs.IPSWMD = db::dhs.IPSWCD = db::dhs.IPSWSA = -1;
  db::dhs.IW = 6;
  int nwr = 0;
  std::vector<int> none;
  db::OPEN00(100, 2, 0, nwr, none, std::vector<int>{1, 1}, std::vector<int>{7, 8}, std::vector<int>{21, 22}, none);
  std::string status = "NEW";
  db::OPEN73(1, "", scratch_name(), "", status);
  if (db::dhs.IERR != 0 || status == "ERROR") std::abort();
}

double through_pres73() {
  start();
  std::vector<float> r = {5.0F, 0.0F, 1.5F, -2.5F, 3.25F};
  const double t = thread_seconds([&] {
    for (int node = 1; node <= kRecords; ++node) {
      r[1] = static_cast<float>(node);
      int len = kWords, ierr = 0;
      db::PRES73("GCOORD", kWords, r, len, ierr);
      if (ierr != 0) std::abort();
    }
    int ierr = 0;
    db::CLOS73(0, ierr);
    if (ierr != 0) std::abort();
  });
  std::filesystem::remove(scratch_name());
  return t;
}

double through_maws02() {
  start();
  std::vector<std::int32_t> w(kWords, 7);
  const double t = thread_seconds([&] {
    int ip = 1025;
    for (int k = 1; k <= kRecords; ++k) {
      w[1] = k;
      db::MAWS02(1, ip, kWords, w.data());
    }
    int ierr = 0;
    db::CLOS73(0, ierr);
  });
  if (db::dhs.IERR < 0) std::abort();
  std::filesystem::remove(scratch_name());
  return t;
}

void pres_ratio(benchmark::State& st) {
  double pres = 0, words = 0;
  for (auto _ : st) {
    pres += through_pres73();
    words += through_maws02();
  }
  st.counters["ratio"] = words / pres;  // rate of PRES73 / rate of MAWS02
  st.counters["limit"] = 0.25;
}

// Random reads of records by reference value against block reads of the same records.
void gres_ratio(benchmark::State& st) {
  double gres = 0, layer = 0;
  for (auto _ : st) {
    start();
    const int nwr = db::W(3);
    const long long pool_words = static_cast<long long>(db::W(4)) * nwr;
    const int n = static_cast<int>(4 * pool_words / kWords);
    std::vector<float> r = {5.0F, 0.0F, 1.5F, -2.5F, 3.25F};
    for (int node = 1; node <= n; ++node) {
      r[1] = static_cast<float>(node);
      int len = kWords, ierr = 0;
      db::PRES73("GCOORD", kWords, r, len, ierr);
      if (ierr != 0) std::abort();
    }
    int in = 1, out = 1, ierr = 0;
    db::SRES73(in, "DAKROL", out, "DAKROL", 0, ierr);
    std::mt19937 rng(5);
    std::vector<int> refs(200000);
    for (int& x : refs) x = 1 + static_cast<int>(rng() % static_cast<unsigned>(n));
    std::vector<float> back(kWords);
    gres += thread_seconds([&] {
      for (const int ref : refs) {
        int nw = 0, e = 0;
        const int iref[1] = {ref};
        db::GRES73("GCOORD", nw, iref, 1, back, kWords, e);
        if (e != 0) std::abort();
      }
    });
    // the block of each record, read by the file layer
    int ind = 0, nref = 0, irec = 0, e = 0;
    db::DB_FIND_GROUP("GCOORD", ind, nref, irec, e);
    std::vector<int> blocks;
    blocks.reserve(refs.size());
    for (const int ref : refs) {
      std::int32_t a = 0;
      int ip = db::group_word(ind, 2) + ref;
      db::MARS02(1, ip, 1, &a);
      blocks.push_back(((a - 1) / nwr) * nwr);
    }
    std::vector<std::int32_t> buf(static_cast<std::size_t>(nwr));
    layer += thread_seconds([&] {
      for (const int b : blocks)
        if (db::IINP00(1, nwr, buf, b, 1) != nwr) std::abort();
    });
    db::CLOS73(0, ierr);
    std::filesystem::remove(scratch_name());
  }
  st.counters["ratio"] = layer / gres;  // rate of GRES73 / rate of block reads
  st.counters["limit"] = 0.5;
}

// A fresh record layer writing a formatted interface file on unit 41.
void start_ktf_output(const std::string& file) {
  db::reset_dhs();
  db::records = {};
  db::dhs.IW = 6;
  kelvo::fio::OpenSpec spec;
  spec.file = file;
  spec.status = "REPLACE";
  if (kelvo::fio::OPEN(41, spec) != 0) std::abort();
  int in = 0, out = 41, ierr = 0;
  db::SRES73(in, "NONE", out, "FORMATTED", 0, ierr);
}

// The formatted interface file on unit 41 selected as the input, with (out, out_type) as the output.
void select_ktf_input(const std::string& file, int out, const char* out_type) {
  kelvo::fio::OpenSpec spec;
  spec.file = file;
  spec.status = "OLD";
  if (kelvo::fio::OPEN(41, spec) != 0) std::abort();
  int in = 41, ierr = 0;
  db::SRES73(in, "FORMATTED", out, out_type, 0, ierr);
}

// Lines of a formatted interface file through GREC73 against the same lines read directly.
void grec_ratio(benchmark::State& st) {
  double grec = 0, direct = 0;
  const std::string file = scratch_name() + ".ktf";
  for (auto _ : st) {
    start_ktf_output(file);
    kelvo::fio::OpenSpec spec;
    spec.file = file;
    spec.status = "OLD";
    int ierr = 0;
    std::vector<float> r = {0.0F, 1.5F, -2.5F, 3.25F, 0.0F};
    for (int node = 1; node <= kRecords; ++node) {
      r[1] = static_cast<float>(node);
      int len = kWords;
      db::PRES73("GCOORD", kWords, r, len, ierr);
    }
    (void)kelvo::fio::CLOSE(41);
    db::records = {};
    select_ktf_input(file, 0, "NONE");
    std::vector<float> back(16);
    std::string name(8, ' ');
    grec += thread_seconds([&] {
      for (int k = 0; k < kRecords; ++k) {
        int nw = 0, e = 0;
        db::GREC73(name, nw, back, 16, e);
        if (e != 0) std::abort();
      }
    });
    (void)kelvo::fio::CLOSE(41);
    if (kelvo::fio::OPEN(41, spec) != 0) std::abort();
    direct += thread_seconds([&] {
      std::string line, nm(8, ' ');
      float v[4];
      for (int k = 0; k < kRecords; ++k) {
        if (kelvo::fio::read_line(41, line) != 0) std::abort();
        kelvo::fio::Reader rd(line, "(A8,4E16.8)");
        rd >> nm >> v[0] >> v[1] >> v[2] >> v[3];
        if (rd.finish() != 0) std::abort();
      }
    });
    (void)kelvo::fio::CLOSE(41);
    std::filesystem::remove(file);
  }
  st.counters["ratio"] = direct / grec;  // rate of GREC73 / rate of direct reading
  st.counters["limit"] = 0.7;
}

// A KTF loaded into a database by the whole-file transfer against GREC73 reading it alone.
void mres_ratio(benchmark::State& st) {
  double mres = 0, grec = 0;
  const std::string file = scratch_name() + ".load.ktf";
  constexpr int kHalf = kRecords / 2;
  for (auto _ : st) {
    start_ktf_output(file);
    int ierr = 0;
    std::vector<float> node = {5.0F, 0.0F, 0.0F, 6.0F, 0.0F};
    for (int k = 1; k <= kHalf; ++k) {
      node[1] = node[2] = static_cast<float>(k);
      int len = kWords;
      db::PRES73("GNODE", kWords, node, len, ierr);
    }
    std::vector<float> coord = {5.0F, 0.0F, 1.5F, -2.5F, 3.25F};
    for (int k = 1; k <= kHalf; ++k) {
      coord[1] = static_cast<float>(k);
      int len = kWords;
      db::PRES73("GCOORD", kWords, coord, len, ierr);
    }
    std::vector<float> end = {1.0F, 0.0F, 0.0F, 0.0F};
    int len = 4;
    db::PRES73("IEND", 4, end, len, ierr);
    (void)kelvo::fio::CLOSE(41);

    db::records = {};
    select_ktf_input(file, 0, "NONE");
    std::vector<float> back(16);
    std::string name(8, ' ');
    grec += thread_seconds([&] {
      for (int e = 0; e == 0;) {
        int nw = 0;
        db::GREC73(name, nw, back, 16, e);
        if (e != 0 && e != db::REC_END_OF_SUPERELEMENT) std::abort();
      }
    });
    (void)kelvo::fio::CLOSE(41);

    start();
    select_ktf_input(file, 1, "DAKROL");
    db::transfer = {};
    mres += thread_seconds([&] {
      int e = 0;
      db::MRES73(0, e);
      if (e != db::REC_END_OF_SUPERELEMENT) std::abort();
      db::CLOS73(0, e);
      if (e != 0) std::abort();
    });
    (void)kelvo::fio::CLOSE(41);
    std::filesystem::remove(scratch_name());
    std::filesystem::remove(file);
  }
  st.counters["ratio"] = grec / mres;  // rate of MRES73 / rate of GREC73
  st.counters["limit"] = 0.5;
}

BENCHMARK(grec_ratio)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(gres_ratio)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(pres_ratio)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(mres_ratio)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
