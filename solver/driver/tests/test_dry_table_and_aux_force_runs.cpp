// Whole runs of the solver program on the shipped Wigley hull (coarse mesh) meshed and set up in
// the case's folder: the dry-panel pressures of a pressure-geometry table (GEOPRESS), on a model
// without a dry part and on one with it, and the prescribed auxiliary forces of a file of the
// solver's own layout (FILE_FAUX).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/tests/scratch_files.hpp"
#include "solver/core/tests/program_runner.hpp"
#include "solver/core/tests/text_rows.hpp"

namespace kelvo::solver::test {
namespace {

namespace fs = std::filesystem;
using fio::test_support::slurp;
using fio::test_support::spit;
using Rows = std::vector<std::vector<double>>;

// An unformatted sequential file: every record framed by its byte count (4 bytes) before and after.
class RecordFile {
 public:
  template <class T>
  void record(const std::vector<T>& values) {
    const auto n = static_cast<std::int32_t>(values.size() * sizeof(T));
    put(&n, 4);
    put(values.data(), static_cast<std::size_t>(n));
    put(&n, 4);
  }
  // record 1 of the table: the level count, the dry-panel count, the height range
  void header(std::int32_t nlev, std::int32_t npan, float hspan) {
    const std::int32_t n = 12;
    put(&n, 4);
    put(&nlev, 4);
    put(&npan, 4);
    put(&hspan, 4);
    put(&n, 4);
  }
  void save(const std::string& file) const { spit(file, bytes_); }

 private:
  void put(const void* p, std::size_t n) { bytes_.append(static_cast<const char*>(p), n); }
  std::string bytes_;
};

// A pressure-geometry table for npan dry panels: four levels over 2 m (model scale 1: the run's
// length unit), two points a level at the ends of the hull with flow coefficients (1, 0, 0, 1, 1),
// and per panel and level the vectors A = (0, 0, 0.01), B, C, D the unit vectors.
void write_pressure_table(const std::string& file, int npan) {
  constexpr int nlev = 4;
  RecordFile f;
  f.header(nlev, npan, 0.02f);
  f.record(std::vector<std::int32_t>(nlev, 2));
  for (int j = 0; j < nlev; ++j) f.record(std::vector<float>{-0.6f, 0.0f, 0.6f, 0.0f});
  for (int j = 0; j < nlev; ++j) f.record(std::vector<float>{1, 0, 0, 1, 1, 1, 0, 0, 1, 1});
  for (int p = 0; p < npan; ++p)
    for (int k = 0; k < nlev; ++k) f.record(std::vector<float>{0, 0, 0.01f, 1, 0, 0, 0, 1, 0, 0, 0, 1});
  f.save(file);
}

// A file the run wrote: present, not empty, and every number in it finite.
void expect_finite_numbers(const std::string& file) {
  SCOPED_TRACE(file);
  ASSERT_TRUE(fs::exists(file)) << "the run left no " << file;
  std::istringstream s(slurp(file));
  int numbers = 0;
  for (std::string token; s >> token;) {
    char* end = nullptr;
    const double v = std::strtod(token.c_str(), &end);
    if (end == token.c_str() || *end != '\0') {
      EXPECT_NE(token.find_first_not_of('*'), std::string::npos) << "an overflowed field";
      continue;
    }
    ++numbers;
    EXPECT_TRUE(std::isfinite(v)) << token;
  }
  EXPECT_GT(numbers, 0);
}

// The run's listing ends with FINISHED: SUCCESS.
void expect_success(const std::string& listing) {
  std::string last;
  std::ifstream in(listing);
  for (std::string l; std::getline(in, l);)
    if (l.find_first_not_of(' ') != std::string::npos) last = l;
  EXPECT_EQ(last, " FINISHED: SUCCESS") << slurp(listing);
}

// The numbers of a text file after its first line.
std::vector<double> numbers_after_first_line(const std::string& file) {
  std::istringstream s(slurp(file));
  std::string first;
  std::getline(s, first);
  std::vector<double> v;
  for (double x; s >> x;) v.push_back(x);
  return v;
}

class WholeRun : public fio::test_support::InCaseDir {
 protected:
  void enter() override {
    ex_ = fs::path(KELVO_SOURCE_DIR) / "examples" / "wigley" / "input";
    fs::copy_file(ex_ / "wigley.pln", "wigley.pln");
    spit("defaults.inp",
         replaced(replaced(slurp(ex_ / "defaults.inp"), "NBX = 40", "NBX = 10"), "NBZ = 12", "NBZ = 5"));
    fs::copy_file(ex_ / "setup.inp", "setup.inp");
    const ChainStatus chain = mesh_and_set_up(".", KELVO_MESH_PROGRAM, KELVO_SETUP_PROGRAM);
    ASSERT_EQ(chain.mesh, 0);
    ASSERT_EQ(chain.setup, 0) << slurp("setup.LIS");
  }
  // Runs the shipped input to TMAX = 1 with the items added; the files the run wrote are moved to
  // the names with the suffix, so that runs of one case can be compared.
  int solve(const std::string& name, const std::string& items) {
    std::string s = replaced(slurp(ex_ / "solve.inp"), "TMAX = 20.0", "TMAX = 1.0");
    s = replaced(s, "SHIPPAR", items + ",\n SHIPPAR");
    spit(name + ".inp", s);
    const int status = run_program(KELVO_SOLVE_PROGRAM, {"/INPUT=" + name});
    for (const char* f : {"wigley_frc", "wigley_mot", "wigley_pr", "wigley_pr_geo", "wigley_frc_faux"})
      if (fs::exists(f)) fs::rename(f, std::string(f) + "." + name);
    return status;
  }
  fs::path ex_;
};

const std::string kWave = "ILIN = 3, IWAVE_MODEL = 3, AMPLTD(1) = 0.5";

// A model without a dry part: the table holds no panels, the run reads its header and loads
// nothing, so its force series is the one of the same run without the table.
TEST_F(WholeRun, PressureTableOnAModelWithoutDryPart) {
  write_pressure_table("empty.tab", 0);
  ASSERT_EQ(solve("plain", kWave), 0) << slurp("plain.LIS");
  for (const char* mem : {"F", "T"}) {
    SCOPED_TRACE(mem);
    const std::string name = std::string("table") + mem;
    ASSERT_EQ(solve(name, kWave + ", GEOPRESS = T, FILE_GEOPRESS = 'empty.tab', MEM_GEOPRESS = " + mem), 0)
        << slurp(name + ".LIS");
    expect_success(name + ".LIS");
    expect_finite_numbers("wigley_frc." + name);
    EXPECT_EQ(slurp("wigley_frc." + name), slurp("wigley_frc.plain"));
    EXPECT_EQ(slurp("wigley_mot." + name), slurp("wigley_mot.plain"));
  }
}

// A model with its dry part: the panel-pressure file lists the dry panels behind the hull's; a
// dry panel whose lowest corner stays above the crest of the wave carries no pressure in any step,
// and the table read once into memory gives the run that reads it again in every pass.
TEST_F(WholeRun, PressureTableOnTheDryPart) {
  int nsheet = 0, nnodes = 0, ndry = 0;
  {
    std::ifstream dry("wigley_dry.geo");
    dry >> nsheet >> nnodes >> ndry;
  }
  ASSERT_GT(ndry, 0) << "the set-up wrote the dry part";
  write_pressure_table("dry.tab", ndry);
  const std::string items = kWave + ", FILE_DRYGEO = 'wigley_dry.geo', DRY_PRESS = 1, GEOPRESS = T, "
                                    "FILE_GEOPRESS = 'dry.tab', MEM_GEOPRESS = ";
  ASSERT_EQ(solve("reread", items + "F"), 0) << slurp("reread.LIS");
  expect_success("reread.LIS");
  ASSERT_EQ(solve("memory", items + "T"), 0) << slurp("memory.LIS");
  expect_success("memory.LIS");
  for (const char* f : {"wigley_frc", "wigley_mot", "wigley_pr"}) {
    expect_finite_numbers(std::string(f) + ".memory");
    EXPECT_EQ(slurp(std::string(f) + ".memory"), slurp(std::string(f) + ".reread")) << f;
  }

  // the panels: 4 corners, the centroid, the normal and the area each
  const std::vector<double> geo = numbers_after_first_line("wigley_pr_geo.memory");
  std::ifstream head("wigley_pr_geo.memory");
  int panels = 0;
  head >> panels;
  ASSERT_EQ(geo.size(), static_cast<std::size_t>(19 * panels));
  ASSERT_GT(panels, ndry);
  const int nwet = panels - ndry;
  const std::vector<double> p = numbers_after_first_line("wigley_pr.memory");
  ASSERT_EQ(p.size() % static_cast<std::size_t>(panels + 1), 0u);
  const std::size_t steps = p.size() / static_cast<std::size_t>(panels + 1);
  EXPECT_EQ(steps, 10u);
  int above = 0;
  for (int i = nwet; i < panels; ++i) {
    double low = 1e30;
    for (int c = 0; c < 4; ++c) low = std::min(low, geo[19 * i + 3 * c + 2]);
    if (low <= 1.0) continue;  // the crest 0.5 m, the hull sinking and pitching a little
    ++above;
    for (std::size_t s = 0; s < steps; ++s)
      EXPECT_EQ(p[s * (panels + 1) + 1 + i], 0.0) << "dry panel " << i + 1 - nwet << " step " << s + 1;
  }
  EXPECT_GT(above, ndry / 2) << "most of the dry part lies above the wave";
}

// A prescribed downward force on the hull in calm water, growing linearly in time: the auxiliary
// force file holds it at every output step, and the hull sinks by it (the difference to the run
// without it) about as F t^2 / 2 over the mass and the added mass, at most as over the mass alone.
TEST_F(WholeRun, PrescribedAuxiliaryForce) {
  // one point at the centre of the waterplane, input frame off, on the right-hand side, forces only
  spit("faux.dat", "1\n0.0 0.0 6.25\n0 0 0\n0.0 0.0 0.0 -1.0E5\n10.0 0.0 0.0 -1.0E5\n");
  ASSERT_EQ(solve("free", "AMPLTD(1) = 0.0"), 0) << slurp("free.LIS");
  ASSERT_EQ(solve("faux", "AMPLTD(1) = 0.0, FILE_FAUX = 'faux.dat'"), 0) << slurp("faux.LIS");
  expect_success("faux.LIS");
  expect_finite_numbers("wigley_frc_faux.faux");
  const Rows f = number_rows("wigley_frc_faux.faux");
  int records = 0;
  for (const auto& r : f) {
    if (r.size() != 8) continue;  // the header lines of the point and its node
    ++records;
    for (std::size_t c : {1u, 2u, 4u, 5u, 6u}) EXPECT_EQ(r[c], 0.0) << "t = " << r[0] << " column " << c;
    EXPECT_NEAR(r[3], -1.0e5, 1.0) << "t = " << r[0];
  }
  EXPECT_EQ(records, 11);

  const Rows with = number_rows("wigley_mot.faux"), without = number_rows("wigley_mot.free");
  ASSERT_EQ(with.size(), without.size());
  ASSERT_GE(with.size(), 11u);
  const double mass = 2.835e6, F = 1.0e5;
  for (std::size_t k = 1; k < with.size(); ++k) {
    const double t = with[k][0], sink = without[k][3] - with[k][3];
    EXPECT_GT(sink, 0.0) << "t = " << t;
    EXPECT_LT(sink, F * t * t / (2 * mass)) << "t = " << t << ": more than the mass alone allows";
    EXPECT_GT(sink, F * t * t / (2 * 4 * mass)) << "t = " << t << ": an added mass of more than three masses";
  }
}

}  // namespace
}  // namespace kelvo::solver::test
