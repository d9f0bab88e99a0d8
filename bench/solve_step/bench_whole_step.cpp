// The whole time step of kelvo_solve on real models against the memory-bandwidth floor.
//
// Models: the hemisphere validation mesh (forced heave at K = 1, one stage a step), the Wigley
// example (free motions in head waves, two stages a step past the start), and the hemisphere
// at 120 x 24 hull panels (near 10 000 unknowns, forced heave). Each is meshed and set up once
// in a scratch folder; then, for 1, 4 and all CPUs in turn, repeated and interleaved, a triad
// on as many threads as the run, and two runs of kelvo_solve of N and N + S steps with
// OMP_NUM_THREADS and OPENBLAS_NUM_THREADS set to that count, after an untimed one of N steps.
// A step takes the difference of the two wall times over S (the start-up, the reading of the
// journals and the first steps of the motion solver cancel; S long enough that the spread of a
// start-up, tens of milliseconds on a busy machine, stays small against S steps). The floor of
// a step is the time to read, at the triad bandwidth, the matrices every stage of the step must
// stream once: both problems' stored rows and factors, 8 n^2 bytes a problem (4 n^2 with
// INFINVS = -1), n the unknowns of a problem. A repetition takes the triad just before and just
// after its two timed runs, and its floor from their mean: on a shared machine the bandwidth
// moves by half and more within seconds, and a step is held against the bandwidth of its own
// moment.
// Printed per thread count: the median step and floor, the median of the repetitions' ratios,
// their lowest and highest, and the load average beside them. Targets: ratio <= 1.25 on 1 and 4
// threads; on all CPUs no slower than on four.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "bench/timing.hpp"
#include "services/threads.hpp"
#include "bench/quiet_process.hpp"

namespace {

namespace fs = std::filesystem;
using kelvo::bench::median;
using kelvo::bench::seconds;

struct Model {
  const char* name;
  const char* folders[2];   // copied in order (a later file replaces an earlier one)
  int nbx = 0, nbz = 0;     // hull panels of the mesh input, 0: as it stands
  const char* setup_input;  // /INPUT= of kelvo_setup
  const char* solve_input;  // /INPUT= of kelvo_solve (file name without .inp)
  int stages = 1;           // stages of a step past the start
  int steps = 40;           // S, the steps timed (their time well above the spread of a start-up)
};

const Model models[] = {
    {"hemisphere", {"examples/hemisphere/input", "examples/hemisphere/validation"}, 0, 0, "setup", "heave_k10", 1, 400},
    {"wigley", {"examples/wigley/input", nullptr}, 0, 0, "setup", "solve", 2, 160},
    {"hemisphere_120x24", {"examples/hemisphere/input", "examples/hemisphere/validation"}, 120, 24, "setup",
     "heave_k10", 1, 128},
};
constexpr int kFirstSteps = 8;  // N: past the four start steps of the motion solver

std::string read_text(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_text(const fs::path& p, const std::string& text) { std::ofstream(p) << text; }

// Replaces the value of `NAME = value` in a namelist text (the first such item).
std::string with_item(const std::string& text, const std::string& name, const std::string& value) {
  const std::regex item("(\\b" + name + "\\s*=\\s*)[^,/\\s]+");
  return std::regex_replace(text, item, "$01" + value, std::regex_constants::format_first_only);
}

double item_value(const std::string& text, const std::string& name) {
  std::smatch m;
  const std::regex item("\\b" + name + "\\s*=\\s*([-+0-9.eEdD]+)");
  return std::regex_search(text, m, item) ? std::atof(m[1].str().c_str()) : 0.0;
}

// Runs program with args in dir, stdout and stderr to /dev/null, with the environment of this
// process and the thread counts `threads` (0: the environment's); true on exit status 0.
bool run(const fs::path& dir, const std::string& program, const std::string& arg1, const std::string& arg2,
         int threads) {
  std::vector<std::string> args{program, arg1};
  if (!arg2.empty()) args.push_back(arg2);
  std::vector<std::string> env;
  if (threads > 0) env = {"OMP_NUM_THREADS=" + std::to_string(threads), "OPENBLAS_NUM_THREADS=" + std::to_string(threads)};
  return kelvo::bench::finished_well(kelvo::bench::start_quiet(dir, args, threads > 0, env));
}

// Bytes per second of a[i] = b[i] + s c[i] (12 bytes an element) on `threads` threads, the best
// of four passes over arrays far larger than the caches, inside one parallel region (the passes
// between barriers: the time the team takes to wake, which the wait policy sets, is left out).
double triad(int threads) {
  static std::vector<float> a, b, c;
  const std::size_t n = std::size_t(1) << 25;
  if (a.size() != n) {
    a.assign(n, 0.0f);
    b.assign(n, 1.0f);
    c.assign(n, 2.0f);
  }
  double best = 1e300;
#pragma omp parallel num_threads(threads)
  for (int rep = 0; rep < 5; ++rep) {
    std::chrono::steady_clock::time_point t0;
#pragma omp barrier
#pragma omp master
    t0 = std::chrono::steady_clock::now();
#pragma omp for schedule(static)
    for (std::ptrdiff_t i = 0; i < std::ptrdiff_t(n); ++i) a[i] = b[i] + 0.5f * c[i];
#pragma omp master
    if (rep > 0) best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  benchmark::DoNotOptimize(a.data());
  return 12.0 * double(n) / best;
}

// The unknowns of one problem: the coefficient counts of the sheets in the grid table of the
// set-up listing.
long unknowns(const fs::path& listing) {
  std::ifstream in(listing);
  std::string line;
  bool on = false;
  long n = 0;
  while (std::getline(in, line)) {
    if (line.find("Sheet#") != std::string::npos) {
      on = true;
      continue;
    }
    if (!on) continue;
    if (line.find("----") != std::string::npos && n > 0) break;
    std::istringstream f(line);
    std::vector<std::string> w;
    for (std::string s; f >> s;) w.push_back(s);
    if (w.size() == 6) n += std::atol(w[3].c_str());
  }
  return n;
}

double load_average() {
  double l[1] = {0};
  return getloadavg(l, 1) == 1 ? l[0] : -1.0;
}

void whole_step(benchmark::State& st) {
  const Model& md = models[st.range(0)];
  const fs::path dir = fs::temp_directory_path() / "kelvo_bench_whole_step" / md.name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (const char* f : md.folders)
    if (f != nullptr)
      fs::copy(fs::path(KELVO_SOURCE_DIR) / f, dir, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  if (md.nbx > 0) {
    std::string mesh = read_text(dir / "defaults.inp");
    mesh = with_item(mesh, "NBX", std::to_string(md.nbx));
    write_text(dir / "defaults.inp", with_item(mesh, "NBZ", std::to_string(md.nbz)));
  }
  const int cpus = kelvo::services::usable_cpus();
  const int setup_threads = std::min(4, cpus);
  if (!run(dir, KELVO_MESH_PROGRAM, "/INPUT=defaults.inp", "/MODE=BATCH", setup_threads) ||
      !run(dir, KELVO_SETUP_PROGRAM, std::string("/INPUT=") + md.setup_input, "", setup_threads)) {
    st.SkipWithError("the mesh or the set-up of the model failed");
    return;
  }
  // the two runs: N and N + S steps
  const std::string solve = read_text(dir / (std::string(md.solve_input) + ".inp"));
  const double dt = item_value(solve, "TSTEP");
  const int infinvs = solve.find("INFINVS") != std::string::npos ? int(item_value(solve, "INFINVS")) : 1;
  const int lengths[2] = {kFirstSteps, kFirstSteps + md.steps};
  for (int k = 0; k < 2; ++k) {
    char tmax[32];
    std::snprintf(tmax, sizeof tmax, "%.6g", dt * (lengths[k] + 0.5));
    write_text(dir / ("run" + std::to_string(k) + ".inp"), with_item(solve, "TMAX", tmax));
  }
  const double n = double(unknowns(dir / "setup.LIS"));
  // a half model solves the antisymmetric problem too (its rows in the .jou1a journal)
  int problems = 1;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == ".jou1a") problems = 2;
  const double bytes = md.stages * problems * (infinvs == -1 ? 4.0 : 8.0) * n * n;

  const int counts[3] = {1, std::min(4, cpus), cpus};
  const char* labels[3] = {"1", "4", "all"};
  std::vector<double> step[3], bw[3], ratio[3], load[3];
  bool ok = true;
  for (auto _ : st) {
    for (int c = 0; c < 3; ++c) {
      const int t = counts[c];
      // untimed first: the first run after others may wait for the system to gather the huge
      // pages of its matrices, which would count as start-up of the short run only
      ok = run(dir, KELVO_SOLVE_PROGRAM, "/INPUT=run0", "", t) && ok;
      const double before = triad(t);
      const double t0 = seconds([&] { ok = run(dir, KELVO_SOLVE_PROGRAM, "/INPUT=run0", "", t) && ok; });
      const double t1 = seconds([&] { ok = run(dir, KELVO_SOLVE_PROGRAM, "/INPUT=run1", "", t) && ok; });
      const double after = triad(t);
      step[c].push_back((t1 - t0) / md.steps);
      bw[c].push_back(0.5 * (before + after));
      ratio[c].push_back(step[c].back() / (bytes / bw[c].back()));
      load[c].push_back(load_average());
    }
  }
  if (!ok) {
    st.SkipWithError("a run of kelvo_solve failed");
    return;
  }
  std::printf("\n%s: %.0f unknowns a problem, %d problem(s), %d stage(s) a step, %.1f MB a step\n", md.name, n,
              problems, md.stages, bytes / 1e6);
  std::printf("%-8s %8s %8s %9s %7s %11s %6s\n", "threads", "step_ms", "floor_ms", "triad_GB/s", "ratio", "ratios",
              "load");
  for (int c = 0; c < 3; ++c) {
    const double s = median(step[c]), b = median(bw[c]), floor = bytes / b, r = median(ratio[c]);
    const auto [lo, hi] = std::minmax_element(ratio[c].begin(), ratio[c].end());
    std::printf("%-8s %8.2f %8.2f %9.1f %7.2f %5.2f-%5.2f %6.1f\n",
                (std::string(labels[c]) + "(" + std::to_string(counts[c]) + ")").c_str(), 1e3 * s, 1e3 * floor, b / 1e9,
                r, *lo, *hi, median(load[c]));
    st.counters[std::string("step_ms_") + labels[c]] = 1e3 * s;
    st.counters[std::string("ratio_") + labels[c]] = r;
  }
  st.counters["all_over_4"] = median(step[2]) / median(step[1]);
  st.counters["limit"] = 1.25;
  std::fflush(stdout);
  fs::remove_all(dir);
}
BENCHMARK(whole_step)->DenseRange(0, 2)->Iterations(9)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
