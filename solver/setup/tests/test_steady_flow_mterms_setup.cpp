// The dense m-terms on the known-value rows of a real set-up run: the shipped Wigley hull (port
// half, coarse mesh, with its free surface) meshed by kelvo_mesh and set up by kelvo_setup with
// IFSBC = 2, once with the stored LU factors (INFINVS = 1) and once with the stored inverse
// times the rows (INFINVS = -1).
#include <cmath>
#include <fstream>
#include <regex>

#include "input/input_files.hpp"
#include "solver/core/tests/program_runner.hpp"
#include "panel_model/journals.hpp"
#include "solver/setup/steady_flow.hpp"
#include "solver/setup/tests/steady_flow_fixture.hpp"

namespace kelvo::solver::test {
namespace {

namespace pm = kelvo::panel_model;

// Meshes and sets up the example in folder `dir` with the given INFINVS.
void set_up_run(const fs::path& dir, int infinvs) {
  fs::create_directories(dir);
  const fs::path ex = fs::path(KELVO_SOURCE_DIR) / "examples" / "wigley" / "input";
  fs::copy_file(ex / "wigley.pln", dir / "wigley.pln", fs::copy_options::overwrite_existing);
  std::string mesh = pf::read_file(ex / "defaults.inp");
  mesh = std::regex_replace(mesh, std::regex("NBX = 40"), "NBX = 10");
  mesh = std::regex_replace(mesh, std::regex("NBZ = 12"), "NBZ = 5");
  pf::write_text(dir / "defaults.inp", mesh);
  std::string setup = pf::read_file(ex / "setup.inp");
  setup = std::regex_replace(setup, std::regex("SPEEDX = 0.0"),
                             "SPEEDX = 0.0, IFSBC = 2, INFINVS = " + std::to_string(infinvs));
  pf::write_text(dir / "setup.inp", setup);
  const ChainStatus st = mesh_and_set_up(dir, KELVO_MESH_PROGRAM, KELVO_SETUP_PROGRAM);
  EXPECT_EQ(st.mesh, 0);
  EXPECT_EQ(st.setup, 0) << pf::read_file(dir / "setup.LIS");
}

// The rows of .jou1 and .jou1a, read alternately as the solver reads them.
void read_rows(const fs::path& dir, int ntot) {
  const int units[2] = {81, 82};
  const char* names[2] = {"wigley.jou1", "wigley.jou1a"};
  for (int u = 0; u < 2; ++u) {
    fio::OpenSpec spec;
    spec.file = (dir / names[u]).string();
    spec.status = "OLD";
    spec.form = "UNFORMATTED";
    spec.action = "READ";
    ASSERT_EQ(fio::OPEN(units[u], spec), 0) << names[u];
  }
  std::vector<float> row(ntot);
  for (int i = 1; i <= ntot; ++i)
    for (int u = 0; u < 2; ++u) {
      ASSERT_EQ(pm::read_real_record(units[u], row), 0) << names[u] << " row " << i;
      auto& rows = u == 0 ? arrays.bvp_rows : arrays.bvp_rows_asym;
      for (int k = 1; k <= ntot; ++k) rows(i, k) = row[k - 1];
    }
  for (const int u : units) ASSERT_EQ(fio::CLOSE(u), 0);
}

TEST_F(ArraysTest, DenseMtermsOnTheRowsOfASetupRun) {
  set_up_run("lu", 1);
  set_up_run("inverse", -1);
  for (const char* f : {"wigley.tvg", "wigley.geo"})
    fs::copy_file(fs::path("lu") / f, f, fs::copy_options::overwrite_existing);

  // the solver's arrays for IFSBC = 2 with INFINVS = -1: the rows are held all the same
  SetArraydimArgs a;
  a.FILE_TVG = "wigley.tvg";
  a.IFSBC = 2;
  a.INFINVS = -1;
  ASSERT_FALSE(run(a).out.stopped);
  ASSERT_EQ(arrays.isym, 1);
  ASSERT_TRUE(arrays.has("bvp_rows"));
  ASSERT_TRUE(arrays.has("bvp_rows_asym"));
  {
    input::OPEN_INPUT_FILES(6, 10, "wigley.tvg", "formatted");
    pm::TvgResult r;
    pm::READ_TVG(pm::grid, 10, 100.0f, r);
    ASSERT_EQ(r.tvg_status, pm::TVG_OK);
  }
  const int ntot = pm::grid.ntot;
  pm::PanelTypes types;
  pm::COUNT_PANEL_TYPES(pm::grid, types);
  ASSERT_GT(types.nbodpan, 20);
  ASSERT_GT(types.nfspan, 20);
  // right-hand sides that differ per mode and point
  for (int i = 1; i <= ntot; ++i)
    for (int j = 1; j <= arrays.nmot; ++j)
      arrays.mterm_rhs(j, i) = static_cast<float>(std::cos(0.7 * j + 0.13 * i) + 0.3 * pm::grid.xct(3, i));

  MtermsArgs m;
  m.isym = 1;
  m.nbodpan = types.nbodpan;
  m.nfspan = types.nfspan;
  m.nmot_sym = arrays.nmot_sym;
  m.nmot_asym = arrays.nmot_asym;
  m.bodpan_index = &types.bodpan_list;
  m.fspan_index = &types.fspan_list;
  const MtermsArrays bound = mterms_arrays(arrays);
  m.arrays = &bound;
  auto solve = [&](const fs::path& dir) {
    read_rows(dir, ntot);
    arrays.mterm.fill(0.0f);
    const auto out = listing_capture::run([&](int lis) {
      m.lis = lis;
      mterms(m);
    });
    EXPECT_FALSE(out.stopped) << out.text;
    return arrays.mterm;
  };
  const auto lu = solve("lu");

  // the solution against a double-precision solve of the same rows
  const int n = types.nbodpan;
  const auto& b = types.bodpan_list;
  double worst = 0;
  for (int j = 1; j <= arrays.nmot; ++j) {
    const auto& rows = arrays.mode_is_sym(j) ? arrays.bvp_rows : arrays.bvp_rows_asym;
    const std::vector<double> x = dense_reference(rows, b, j);
    double scale = 0;
    for (double v : x) scale = std::max(scale, std::abs(v));
    for (int i = 0; i < n; ++i) worst = std::max(worst, std::abs(lu(j, b[i]) - x[i]) / scale);
  }
  EXPECT_LT(worst, 1e-4) << "largest difference to the double-precision solve, relative to the largest m-term";

  // compare_B.txt: the rows times the solution give the right-hand side
  const auto cb = lines_of("compare_B.txt");
  ASSERT_EQ(cb.size(), static_cast<std::size_t>(n * arrays.nmot));
  for (const auto& line : cb) {
    std::istringstream in(line);
    int j = 0, i = 0;
    double vb = 0, rhs = 0;
    in >> j >> i >> vb >> rhs;
    ASSERT_TRUE(in) << line;
    EXPECT_NEAR(vb, rhs, 1e-4 * (1 + std::abs(rhs))) << line;
    EXPECT_NEAR(rhs, arrays.mterm_rhs(j, b[i - 1]), 1e-6) << line;
  }
  EXPECT_EQ(lines_of("compare_FS.txt").size(), static_cast<std::size_t>(types.nfspan * arrays.nmot));
  EXPECT_EQ(lines_of("rmat.txt").size(), static_cast<std::size_t>(2 * n));

  // the set-up run of INFINVS = -1 writes the same rows: the same m-terms, bit for bit
  const auto inverse = solve("inverse");
  for (int i = 1; i <= ntot; ++i)
    for (int j = 1; j <= arrays.nmot; ++j) ASSERT_EQ(inverse(j, i), lu(j, i)) << j << ", " << i;
}

}  // namespace
}  // namespace kelvo::solver::test
