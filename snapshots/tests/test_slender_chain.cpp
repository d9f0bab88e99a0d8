// The whole chain with a slender-element model: the shipped Wigley hull (coarse mesh) meshed and
// set up, a model file with one horizontal beam of a Morison section beside the hull, kelvo_solve
// in calm water writing the panel-pressure and slender-element series, then kelvo_snapshots on
// that run. The panel-pressure file must agree with the geometry file; the section-load file must
// hold, per instant, the loads of the solver's own slender-element record nearest that instant,
// scaled; the run's series carry the beam's buoyancy.
#include <cmath>
#include <numbers>
#include <sstream>

#include "snapshots/tests/snap_fixture.hpp"
#include "solver/core/tests/program_runner.hpp"
#include "solver/core/tests/toolkit_state.hpp"

namespace kelvo::snapshots::test {
namespace {

using solver::test::run_program;

std::vector<double> numbers(const std::string& line) {
  std::istringstream in(line);
  std::vector<double> v;
  for (double x; in >> x;) v.push_back(x);
  return v;
}
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
std::string replaced(std::string text, const std::string& what, const std::string& with) {
  const std::size_t at = text.find(what);
  EXPECT_NE(at, std::string::npos) << what;
  if (at != std::string::npos) text.replace(at, what.size(), with);
  return text;
}

// The beam, dimensional: from (-8, 20, -10) to (8, 20, -10), beside the hull; diameter 2.
constexpr double kBeamY = 20, kBeamZ = -10, kHalfLength = 8, kDiameter = 2;
constexpr double kScLen = 2, kScMas = 3;

// One record of the solver's slender-element series: its time and per section 7 values.
struct SlenderRecord {
  double t = 0;
  std::vector<std::vector<double>> sections;
};
std::vector<SlenderRecord> slender_series(const fs::path& p, int nsec, int nnode) {
  const std::vector<std::string> rows = lines_of(p);
  std::vector<SlenderRecord> out;
  for (std::size_t r = 1; r + static_cast<std::size_t>(nsec + nnode) < rows.size();) {
    SlenderRecord rec;
    rec.t = numbers(rows[r]).at(0);
    for (int k = 1; k <= nsec; ++k) rec.sections.push_back(numbers(rows[r + static_cast<std::size_t>(k)]));
    out.push_back(rec);
    r += 1 + static_cast<std::size_t>(nsec + nnode);
  }
  return out;
}

class SlenderChain : public InScratchDir {
 protected:
  void enter() override {
    InScratchDir::enter();
    solver::test::reset_toolkit_state();
  }
  void leave() override {
    solver::test::reset_toolkit_state();
    InScratchDir::leave();
  }
  // the hull meshed and set up, the model file and the solver's input; the run of kelvo_solve
  void solve() {
    const fs::path ex = fs::path(KELVO_SOURCE_DIR) / "examples" / "wigley" / "input";
    for (const char* f : {"wigley.pln", "setup.inp"}) fs::copy_file(ex / f, f);
    std::string mesh = slurp(ex / "defaults.inp");
    spit("defaults.inp", replaced(replaced(mesh, "NBX = 40", "NBX = 10"), "NBZ = 12", "NBZ = 5"));
    ASSERT_EQ(run_program(KELVO_MESH_PROGRAM, {"/INPUT=defaults.inp", "/MODE=BATCH"}), 0);
    ASSERT_EQ(run_program(KELVO_SETUP_PROGRAM, {"/INPUT=setup"}), 0) << slurp("setup.LIS");
    std::string solve = slurp(ex / "solve.inp");
    solve = replaced(solve, "TMAX = 20.0", "TMAX = 1.0");
    solve = replaced(solve, "AMPLTD(1) = 1.0", "AMPLTD(1) = 0.0");
    solve = replaced(solve, "SHIPPAR",
                     "MOR_TOPSEL = 1, MOR_PATH = 'fem/', M2D_NSECT = 1, M2D_SREF(1) = 7, M2D_NSUB(1) = 4,\n"
                     " M2D_DIAM(1) = 2.0, DETFRC = 'wig', IFOUT(33) = 1, FILEPR = 'pres',\n SHIPPAR");
    spit("solve.inp", solve);
    fs::create_directories("fem");
    solver::test::write_fe_model("fem/T1.FEM", solver::test::horizontal_beam_records(kHalfLength, kBeamY, kBeamZ),
                                 18);
    if (HasFatalFailure()) return;
    fio::close_all_units();
    ASSERT_EQ(run_program(KELVO_SOLVE_PROGRAM, {"/INPUT=solve"}), 0) << slurp("solve.LIS");
  }
};

TEST_F(SlenderChain, SectionLoadsAreThoseOfTheSolversNearestRecord) {
  solve();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(fs::exists("pres_geoMorison"));
  ASSERT_TRUE(fs::exists("presMorison"));
  // the panel-pressure file names the panels of its records, those of the geometry file (the
  // modelled half of the mirrored hull)
  const std::vector<std::string> pressures = lines_of("pres"), panels = lines_of("pres_geo");
  ASSERT_GE(pressures.size(), 2u);
  ASSERT_FALSE(panels.empty());
  EXPECT_EQ(numbers(pressures[0].substr(17, 6)), numbers(panels[0]));
  EXPECT_EQ(static_cast<double>(numbers(pressures[1]).size()), 1 + numbers(panels[0]).at(0));

  // the section table the solver wrote
  const std::vector<std::string> geo = lines_of("pres_geoMorison");
  ASSERT_FALSE(geo.empty());
  const std::vector<double> counts = numbers(geo[0]);
  ASSERT_EQ(counts.size(), 2u);
  const int nsec = static_cast<int>(counts[0]), nnode = static_cast<int>(counts[1]);
  ASSERT_EQ(nsec, 4);  // one beam of four sections, no node loads
  ASSERT_EQ(nnode, 0);
  ASSERT_GE(geo.size(), 1u + static_cast<std::size_t>(nsec));

  // the run's own series: at rest in calm water every section carries its share of the buoyancy
  const double volume = std::numbers::pi / 4 * kDiameter * kDiameter * 2 * kHalfLength;
  const double buoyancy = 1025 * 9.81 * volume;
  const std::vector<SlenderRecord> run_series = slender_series("presMorison", nsec, nnode);
  ASSERT_EQ(run_series.size(), 10u);
  for (const SlenderRecord& r : run_series) {
    double up = 0;
    for (const std::vector<double>& f : r.sections) up += f.at(6);
    EXPECT_NEAR(up, buoyancy, 2e-3 * buoyancy) << r.t;
  }
  // every record made different (values times 1 + r / 100 for record r), so that the picked
  // record shows in the section loads
  {
    const std::vector<std::string> rows = lines_of("presMorison");
    std::string text = rows[0] + "\n";
    for (std::size_t r = 0; r < run_series.size(); ++r) {
      char line[32];
      std::snprintf(line, sizeof line, "%11.3f\n", run_series[r].t);
      text += line;
      for (const std::vector<double>& f : run_series[r].sections) {
        for (std::size_t c = 0; c < f.size(); ++c) {
          const double v = c == 3 ? f[c] : f[c] * (1 + 0.01 * static_cast<double>(r));
          std::snprintf(line, sizeof line, "%13.5E", v);
          text += line;
        }
        text += "\n";
      }
    }
    spit("presMorison", text);
  }
  const std::vector<SlenderRecord> series = slender_series("presMorison", nsec, nnode);
  ASSERT_EQ(series.size(), run_series.size());

  // the instants out of order: the snapshots follow in time order
  spit("snaps.inp", "&SNAPSHOT_DATA FILE = 'solve.inp', PREFIX = 'out', SC_LEN = 2.0, SC_MAS = 3.0,\n"
                    " TIME = 0.8, 0.33 /\n");
  const int status = run_program(KELVO_SNAPSHOTS_PROGRAM, {"/INPUT=snaps"});
  ASSERT_EQ(status, 0) << slurp("Kelvo_snapshots.lis");
  const std::vector<std::string> lis = lines_of("Kelvo_snapshots.lis");
  ASSERT_FALSE(lis.empty());
  EXPECT_EQ(lis.back(), " FINISHED: SUCCESS") << slurp("Kelvo_snapshots.lis");
  ASSERT_TRUE(fs::exists("outG1.KTF"));
  ASSERT_TRUE(fs::exists("out_HsOutPut"));

  auto nearest = [&](double u) {
    std::size_t best = 0;
    for (std::size_t r = 1; r < series.size(); ++r)
      if (std::fabs(series[r].t - u) < std::fabs(series[best].t - u)) best = r;
    return series[best];
  };

  const std::vector<std::string> out = lines_of("out_HsOutPut");
  ASSERT_EQ(out.size(), 2u * (1u + static_cast<std::size_t>(nsec)));
  const double instants[] = {0.33, 0.8};
  for (int i = 1; i <= 2; ++i) {
    SCOPED_TRACE("snapshot " + std::to_string(i));
    const std::size_t head = static_cast<std::size_t>(i - 1) * (1u + static_cast<std::size_t>(nsec));
    const std::vector<double> number = numbers(out[head]);
    ASSERT_EQ(number.size(), 1u);
    EXPECT_EQ(number[0], i);
    const SlenderRecord rec = nearest(instants[i - 1]);
    double lift = 0, record_lift = 0;  // the vertical loads over the wetted lengths, unscaled
    for (int k = 1; k <= nsec; ++k) {
      const std::vector<double> g = numbers(geo[static_cast<std::size_t>(k)]);
      ASSERT_EQ(g.size(), 4u) << geo[static_cast<std::size_t>(k)];
      const int ns = static_cast<int>(g[1]), index = static_cast<int>(g[2]);
      const double h = g[3];
      const std::vector<double>& f = rec.sections[static_cast<std::size_t>(k - 1)];
      ASSERT_EQ(f.size(), 7u);
      const double w = f[3];
      double start = (index - 1) * h, end = (ns - index) * h;
      if (w < 0) start += (1 + w) * h;
      else if (w > 0 && w < 1) end += (1 - w) * h;
      const std::vector<double> line = numbers(out[head + static_cast<std::size_t>(k)]);
      ASSERT_EQ(line.size(), 6u) << out[head + static_cast<std::size_t>(k)];
      EXPECT_EQ(line[0], g[0]);
      EXPECT_NEAR(line[1], start * kScLen, 1e-5 * h * kScLen);
      EXPECT_NEAR(line[2], end * kScLen, 1e-5 * h * kScLen);
      for (int c = 0; c < 3; ++c) {
        const double q = w != 0 ? f[static_cast<std::size_t>(4 + c)] / (h * std::fabs(w)) * kScMas : 0.0;
        EXPECT_NEAR(line[static_cast<std::size_t>(3 + c)], q, 1e-5 * std::fabs(q) + 1e-3);
      }
      lift += line[5] / kScMas * h * std::fabs(w);
      record_lift += f[6];
    }
    // the line loads give back the vertical force of the picked record
    EXPECT_NEAR(lift, record_lift, 1e-5 * std::fabs(record_lift));
  }
}

}  // namespace
}  // namespace kelvo::snapshots::test
