// Whole body-exact runs (ILIN = 3) of the shipped Wigley hull (coarse mesh, with the dry part the
// mesh program writes) that use the slamming dump and flexible modes.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "panel_model/panel_model.hpp"
#include "solver/arrays.hpp"
#include "solver/tests/wigley_run_fixture.hpp"

namespace kelvo::solver::test {
namespace {

// The records of an unformatted sequential file (4-byte length markers); empty when a marker
// pair does not match.
std::vector<std::vector<char>> unformatted_records(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  const std::vector<char> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::vector<char>> recs;
  std::size_t i = 0;
  while (i + 4 <= d.size()) {
    std::int32_t n = 0, tail = 0;
    std::memcpy(&n, &d[i], 4);
    if (n < 0 || i + 8 + static_cast<std::size_t>(n) > d.size()) return {};
    std::memcpy(&tail, &d[i + 4 + static_cast<std::size_t>(n)], 4);
    if (tail != n) return {};
    recs.emplace_back(d.begin() + static_cast<long>(i) + 4, d.begin() + static_cast<long>(i) + 4 + n);
    i += 8 + static_cast<std::size_t>(n);
  }
  return recs;
}

template <class T>
T value_at(const std::vector<char>& rec, std::size_t k) {
  T v{};
  std::memcpy(&v, rec.data() + 4 * k, sizeof(T));
  return v;
}

// The rows of a series file (three header lines, then a time and the values per line).
std::vector<std::vector<double>> series_rows(const std::string& file) {
  std::vector<std::vector<double>> rows;
  std::ifstream in(file);
  std::string line;
  for (int k = 0; k < 3 && std::getline(in, line); ++k) {
  }
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::vector<double> r;
    for (double v; s >> v;) r.push_back(v);
    if (!r.empty()) rows.push_back(r);
  }
  return rows;
}

class SlamFlexRun : public WigleyRun {
 protected:
  static void prepare() {
    prepare_coarse_hull();
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(fs::exists("wigley_dry.geo"));
  }
  // The example's solver input with TMAX, the wave amplitude and the extra items; the outcome
  // of the run.
  static RunOutcome run_case(const std::string& name, const std::string& tmax, const std::string& amplitude,
                             const std::string& extra) {
    std::string solve = slurp(example_input() / "solve.inp");
    solve = replaced(replaced(solve, "TMAX = 20.0", "TMAX = " + tmax), "AMPLTD(1) = 1.0", "AMPLTD(1) = " + amplitude);
    solve = replaced(solve, "SHIPPAR", extra + ",\n SHIPPAR");
    spit(name + ".inp", solve);
    fresh();
    return run({"/INPUT=" + name}, {}, [](MainCalls&) {});
  }
};

// The slamming dump alone (FILE_SLAM = 'DumpNoCalc', also with REL_V_MODEL = 1): the run goes to
// its end and torv2slam holds the header of the start-time evaluation, then eight records for
// every pass: the level (3 at the start time, 4 in the time loop) with the nodes of the grid and
// its dry part, the panel maps of the hull and dry panels, and in the last record the time and
// the step number of the pass, the step growing by one every mstep passes.
TEST_F(SlamFlexRun, SlammingDumpIsWrittenForEveryPass) {
  prepare();
  if (HasFatalFailure()) return;
  for (const char* extra : {"", ", REL_V_MODEL = 1"}) {
    SCOPED_TRACE(extra);
    const RunOutcome o = run_case("dump", "0.3", "0.1",
                                  std::string("ILIN = 3, FILE_DRYGEO = 'wigley_dry.geo', FILE_SLAM = 'DumpNoCalc'") +
                                      extra);
    ASSERT_EQ(o.status, 0) << o.out << slurp("dump.LIS");
    ASSERT_EQ(lines_to_last_text("dump.LIS").back(), " FINISHED: SUCCESS");
    const panel_model::Grid& g = panel_model::grid;
    const int nbody = g.nbody, ndry = solve_main_state.npan_dry, nnodes = solve_main_state.node_count;
    ASSERT_GT(ndry, 0);
    const auto recs = unformatted_records("torv2slam");
    ASSERT_FALSE(recs.empty());
    ASSERT_EQ(recs[0].size(), 20u);
    EXPECT_EQ(value_at<std::int32_t>(recs[0], 0), nbody);
    EXPECT_EQ(value_at<std::int32_t>(recs[0], 1), ndry);
    EXPECT_EQ(value_at<std::int32_t>(recs[0], 2), g.npoint);
    EXPECT_EQ(value_at<std::int32_t>(recs[0], 3), nnodes);
    EXPECT_EQ(value_at<std::int32_t>(recs[0], 4), g.nelem);
    ASSERT_EQ((recs.size() - 1) % 8, 0u);
    const std::size_t passes = (recs.size() - 1) / 8;
    const int mstep = 4, steps = 3;  // four stages a step after the start
    ASSERT_EQ(passes, static_cast<std::size_t>(1 + steps * mstep));
    float t_before = -1;
    for (std::size_t p = 0; p < passes; ++p) {
      SCOPED_TRACE(p);
      const auto& r1 = recs[1 + 8 * p];
      ASSERT_EQ(r1.size(), 4u * (1 + 3 * static_cast<std::size_t>(nnodes)));
      EXPECT_EQ(value_at<std::int32_t>(r1, 0), p == 0 ? 3 : 4);
      EXPECT_EQ(value_at<float>(r1, 1 + 3 * static_cast<std::size_t>(nnodes) - 1), g.grid_nodes(3, nnodes));
      const auto& r2 = recs[2 + 8 * p];
      ASSERT_EQ(r2.size(), 4u * static_cast<std::size_t>(nbody + ndry));
      EXPECT_EQ(value_at<std::int32_t>(r2, static_cast<std::size_t>(nbody + ndry) - 1), g.body_panel_index(nbody + ndry));
      const auto& r8 = recs[8 + 8 * p];
      const float t = value_at<float>(r8, 0);
      EXPECT_GE(t, t_before);
      t_before = t;
      EXPECT_EQ(value_at<std::int32_t>(r8, 2), p == 0 ? 0 : static_cast<int>((p - 1) / mstep) + 1);
    }
    EXPECT_GT(t_before, 0.0f);
  }
}

}  // namespace
}  // namespace kelvo::solver::test
