// Writing KTF and KTU files through PRES73 against the I/O runtime writing the same lines and
// records directly, in the same run:
//   gcoord_ratio = rate of 10^6 GCOORD records through PRES73 / rate of the direct lines
//   long_ratio   = rate of 10^4 records of 2000 words through PRES73 / direct   (limit 0.8 each)
#include <benchmark/benchmark.h>

#include <ctime>
#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

#include "bench/timing.hpp"
#include "database/dhs.hpp"
#include "database/records.hpp"
#include "platform/fio.hpp"

namespace {

namespace fs = std::filesystem;
using kelvo::bench::median;
namespace db = kelvo::database;
namespace fio = kelvo::fio;

// Both sides write through this one unit, so each has to close it before the other opens it. The
// two run in turn, never nested.
constexpr int kUnit = 41;
constexpr int kGcoords = 1000000;
constexpr int kLong = 10000;
constexpr int kLongWords = 2000;

fs::path scratch_file(const std::string& name) {
  const fs::path d = fs::temp_directory_path() / "kelvo_bench_ktf";
  fs::create_directories(d);
  return d / name;
}

// REPLACE makes every repetition start from an empty file, so a file left by an earlier run does
// not grow.
void open_unit(const fs::path& file, const std::string& form) {
  fio::OpenSpec spec;
  spec.file = file.string();
  spec.status = "REPLACE";
  spec.form = form;
  (void)fio::OPEN(kUnit, spec);
}

// Clearing the record state first keeps one repetition's settings out of the next. The caller has
// already opened kUnit when its number is handed over here as the output.
void select_output(const std::string& form) {
  db::records = {};
  int in = -1, out = kUnit, ierr = 0;
  db::SRES73(in, "FORMATTED", out, form, 0, ierr);
}

void through_pres73(const std::string& form, bool long_records) {
  open_unit(scratch_file("pres73." + form), form);
  select_output(form);
  int ierr = 0;
  if (!long_records) {
    std::vector<float> r = {5, 0, 0.5F, -1.25F, 3.0F};
    for (int n = 1; n <= kGcoords; ++n) {
      r[1] = static_cast<float>(n);
      // A new variable for each call, so whatever PRES73 leaves in it cannot change the length
      // given with the next record.
      int len = 5;
      db::PRES73("GCOORD", 5, r, len, ierr);
    }
  } else {
    std::vector<float> r(kLongWords);
    std::iota(r.begin(), r.end(), 0.5F);
    r[0] = kLongWords;
    for (int n = 1; n <= kLong; ++n) {
      int len = kLongWords;
      db::PRES73("WGLOBDEF", kLongWords, r, len, ierr);
    }
  }
  (void)fio::CLOSE(kUnit);
}

void direct(const std::string& form, bool long_records) {
  open_unit(scratch_file("direct." + form), form);
  const bool formatted = form == "FORMATTED";
  if (!long_records) {
    std::vector<float> r = {5, 0, 0.5F, -1.25F, 3.0F};
    for (int n = 1; n <= kGcoords; ++n) {
      r[1] = static_cast<float>(n);
      if (formatted) {
        fio::Writer w(kUnit, "(A8,1P,4E16.8)");
        // The name is padded by hand to the eight characters of A8. Word r[0], the count 5, is not
        // written in this short record, whereas the long record below does write its r[0].
        w << std::string_view("GCOORD  ") << r[1] << r[2] << r[3] << r[4];
        (void)w.finish();
      } else {
        fio::UWriter u(kUnit);
        u << std::string_view("GCOORD  ") << std::span<const float>(r.data() + 1, 4);
        (void)u.finish();
      }
    }
  } else {
    std::vector<float> r(kLongWords);
    std::iota(r.begin(), r.end(), 0.5F);
    r[0] = kLongWords;
    for (int n = 1; n <= kLong; ++n) {
      if (formatted) {
        {
          fio::Writer w(kUnit, "(A8,1P,4E16.8)");
          w << std::string_view("WGLOBDEF") << std::span<const float>(r.data(), 4);
          (void)w.finish();
        }
        // The first line took words 0 to 3, so k runs from 4 to 1996 and adds 499 lines, 500 for
        // each record. 8X leaves the name column blank. The span always takes four words, so
        // kLongWords must stay a multiple of 4 or the last one would run past the vector.
        for (int k = 4; k < kLongWords; k += 4) {
          fio::Writer w(kUnit, "(8X,1P,4E16.8)");
          w << std::span<const float>(r.data() + k, 4);
          (void)w.finish();
        }
      } else {
        {
          fio::UWriter u(kUnit);
          u << std::string_view("WGLOBDEF") << std::span<const float>(r.data(), 4);
          (void)u.finish();
        }
        // The 1996 words after the first four go out as one record of 1024 and one of 972;
        // std::min cuts the last to what is left.
        for (int k = 4; k < kLongWords; k += 1024) {
          fio::UWriter u(kUnit);
          u << std::span<const float>(r.data() + k, std::min(1024, kLongWords - k));
          (void)u.finish();
        }
      }
    }
  }
  (void)fio::CLOSE(kUnit);
}

// CPU time of the process: the other work of a shared machine does not count.
template <class F>
double cpu_seconds(F&& f) {
  timespec a{}, b{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &a);
  f();
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &b);
  // The nanosecond difference may be negative: from 1.9 s to 2.1 s it gives 1 - 0.8 = 0.2 s.
  return static_cast<double>(b.tv_sec - a.tv_sec) + 1e-9 * static_cast<double>(b.tv_nsec - a.tv_nsec);
}

void ratio(benchmark::State& st, const std::string& form, bool long_records) {
  kelvo::database::reset_dhs();
  std::vector<double> ours, theirs;
  for (auto _ : st) {
    for (int rep = 0; rep < 3; ++rep) {  // alternating, so that neither side always writes first
      ours.push_back(cpu_seconds([&] { through_pres73(form, long_records); }));
      theirs.push_back(cpu_seconds([&] { direct(form, long_records); }));
    }
  }
  // Both sides write the same number of records, so the rates compare as the inverse of the times:
  // 2.0 s direct against 2.5 s through PRES73 gives 0.8, just at the limit.
  st.counters["ratio"] = median(theirs) / median(ours);  // rate through PRES73 over the direct rate
  st.counters["limit"] = 0.8;
}

void ktf_gcoord(benchmark::State& st) { ratio(st, "FORMATTED", false); }
void ktu_gcoord(benchmark::State& st) { ratio(st, "UNFORMATTED", false); }
void ktf_long(benchmark::State& st) { ratio(st, "FORMATTED", true); }
void ktu_long(benchmark::State& st) { ratio(st, "UNFORMATTED", true); }

// A single iteration is enough, as it already holds three timed pairs. The time the framework
// reports covers both sides together, so the result to read is the ratio counter.
BENCHMARK(ktf_gcoord)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ktu_gcoord)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ktf_long)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ktu_long)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
